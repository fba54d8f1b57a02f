/*
 * Checks regions from their bytes up to their effect on a window. The same RGNDATA goes through
 * TRegion and through the handle functions, which have to agree on what is accepted and on the
 * resulting rectangles. Well-formed input may list its rectangles in any order, overlapping or
 * empty, and the result is compared with their union pixel by pixel. The last test hands a region
 * to a form and looks at drawing, drag targets and clicks on both sides of its edge.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "platform/backend/headless/HeadlessEnvironment.h"
#include "platform/components/Forms.h"
#include "platform/services/Regions.h"
#include "platform/services/RegionsUnion.h"
#include "tests/platform/components/GuiFixtures.h"
#include "tests/support/LittleEndian.h"
#include "tests/support/RegionBytes.h"

namespace platform {
namespace {

using test_support::MakeRgnData;
using test_support::Put32;

// Two bands: (0,0)-(10,2) and (2,2)-(8,5).
const std::vector<uint8_t> kTwoBands = {
    32, 0, 0, 0, 1, 0, 0, 0, 2,  0, 0, 0, 32, 0, 0, 0,  // dwSize, iType, nCount, nRgnSize
    0,  0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 5,  0, 0, 0,  // rcBound
    0,  0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 2,  0, 0, 0,  // first rectangle
    2,  0, 0, 0, 2, 0, 0, 0, 8,  0, 0, 0, 5,  0, 0, 0,  // second rectangle
};

// Right and bottom edges are exclusive: x 10 is already outside the first band. The point (9, 3)
// lies within the bounds but right of the second band, which ends at 8, so Contains has to look at
// the rectangles and not just at the bounds.
TEST(RegionTest, RgnDataBytesBothWays) {
  TRegion region({Rect(0, 0, 10, 2), Rect(2, 2, 8, 5)});
  EXPECT_EQ(region.ToRgnData(), kTwoBands);
  std::optional<TRegion> read = TRegion::FromRgnData(kTwoBands);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Rects(), region.Rects());
  EXPECT_EQ(read->BoundsRect(), Rect(0, 0, 10, 5));
  EXPECT_TRUE(read->Contains(9, 1));
  EXPECT_FALSE(read->Contains(9, 3));
  EXPECT_FALSE(read->Contains(10, 1));
}

TEST(RegionTest, RegionDataQueryGivesTheSizeThenTheBytes) {
  HRGN region = ExtCreateRegion(nullptr, static_cast<uint32_t>(kTwoBands.size()), kTwoBands.data());
  ASSERT_NE(region, nullptr);
  // Without a buffer the call returns the size needed: 32 bytes of header plus two rectangles of
  // 16 make 64.
  uint32_t size = GetRegionData(region, 0, nullptr);
  EXPECT_EQ(size, 64u);
  std::vector<uint8_t> bytes(size);
  EXPECT_EQ(GetRegionData(region, 10, bytes.data()), 0u);  // too small: nothing written
  EXPECT_EQ(GetRegionData(region, size, bytes.data()), size);
  EXPECT_EQ(bytes, kTwoBands);
  EXPECT_TRUE(DeleteObject(region));
  EXPECT_FALSE(DeleteObject(nullptr));
  EXPECT_EQ(GetRegionData(nullptr, 0, nullptr), 0u);
}

TEST(RegionTest, InvalidDataMakesNoRegion) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Each case spoils a fresh copy of kTwoBands, whose 64 bytes are exactly used up. An nCount of 3
  // needs 32 + 48 = 80 bytes. 0x10000001 * 16 wraps to 16 in 32 bits, which would pass for one
  // rectangle if the product were not taken wider. A list size of 16 is below the 32 that two
  // rectangles take, and 48 reaches past the end.
  const Case cases[] = {
      {"empty", [](auto& b) { b.clear(); }},
      {"cut in the header", [](auto& b) { b.resize(31); }},
      {"cut in the rectangles", [](auto& b) { b.resize(63); }},
      {"header size 40", [](auto& b) { Put32(b, 0, 40); }},
      {"type 2", [](auto& b) { Put32(b, 4, 2); }},
      {"no rectangles", [](auto& b) { Put32(b, 8, 0); }},
      {"nCount beyond the data", [](auto& b) { Put32(b, 8, 3); }},
      {"nCount * 16 overflowing", [](auto& b) { Put32(b, 8, 0x10000001u); }},
      {"list size below nCount * 16", [](auto& b) { Put32(b, 12, 16); }},
      {"list size beyond the data", [](auto& b) { Put32(b, 12, 48); }},
      {"only empty rectangles",
       [](auto& b) {
         // Offset 32 is the first Left, now 20 against a Right of 10; offset 60 is the second
         // Bottom, now 2 and equal to its Top.
         Put32(b, 32, 20);  // the first inverted, the second of no height
         Put32(b, 60, 2);
       }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = kTwoBands;
    c.damage(bytes);
    EXPECT_FALSE(TRegion::FromRgnData(bytes)) << c.name;
    EXPECT_EQ(ExtCreateRegion(nullptr, static_cast<uint32_t>(bytes.size()), bytes.data()), nullptr)
        << c.name;
  }
}

// Top to bottom; within a band (equal top and bottom) left to right, apart; bands apart.
bool Banded(const std::vector<TRect>& rects) {
  for (size_t i = 1; i < rects.size(); ++i) {
    const TRect& p = rects[i - 1];
    const TRect& r = rects[i];
    bool sameBand = r.Top == p.Top && r.Bottom == p.Bottom;
    // Touching is allowed: in a band Left may equal the previous Right, and a new band may start
    // at the previous Bottom. Rectangles that share only one of Top and Bottom count as different
    // bands, so they fail if they overlap vertically.
    if (r.IsEmpty() || (sameBand ? r.Left < p.Right : r.Top < p.Bottom)) {
      return false;
    }
  }
  return true;
}

// The region made from `given` covers exactly their union, in banded order, and writes back as
// data that reads to the same rectangles.
void ExpectUnionOf(const std::vector<TRect>& given, const TRegion& region, const TRect& probe) {
  EXPECT_TRUE(Banded(region.Rects()));
  // The probe has to reach beyond the given rectangles, or a region covering too much would go
  // unnoticed.
  for (int y = probe.Top; y < probe.Bottom; ++y) {
    for (int x = probe.Left; x < probe.Right; ++x) {
      bool inUnion =
          std::any_of(given.begin(), given.end(), [&](const TRect& r) { return r.Contains(x, y); });
      // ASSERT_EQ leaves only this helper, at the first wrong pixel; the calling test goes on.
      ASSERT_EQ(region.Contains(x, y), inUnion) << x << "," << y;
    }
  }
  std::optional<TRegion> again = TRegion::FromRgnData(region.ToRgnData());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Rects(), region.Rects());
}

TEST(RegionTest, EmptyRectanglesAreSkippedAndAnyOrderIsBanded) {
  struct Case {
    const char* name;
    std::vector<TRect> given;
    std::vector<TRect> banded;
  };
  // Bands are cut wherever a rectangle starts or ends vertically. For (0,0)-(10,10) and
  // (5,5)-(15,15) the cuts are 0, 5, 10 and 15, and in the middle band the spans 0-10 and 5-15
  // join to 0-15. Data that is banded already keeps its rectangles, even the two that touch at x
  // 5.
  const Case cases[] = {
      {"banded already: kept as given",
       {Rect(0, 0, 5, 2), Rect(5, 0, 9, 2), Rect(0, 2, 9, 4)},
       {Rect(0, 0, 5, 2), Rect(5, 0, 9, 2), Rect(0, 2, 9, 4)}},
      {"empty skipped",
       {Rect(0, 0, 10, 2), Rect(3, 2, 3, 5), Rect(2, 2, 8, 5)},
       {Rect(0, 0, 10, 2), Rect(2, 2, 8, 5)}},
      {"inverted skipped",
       {Rect(10, 0, 0, 2), Rect(2, 2, 8, 5), Rect(0, 9, 4, 6)},
       {Rect(2, 2, 8, 5)}},
      {"bands bottom first",
       {Rect(2, 2, 8, 5), Rect(0, 0, 10, 2)},
       {Rect(0, 0, 10, 2), Rect(2, 2, 8, 5)}},
      {"right to left in a band",
       {Rect(12, 0, 20, 5), Rect(0, 0, 8, 5)},
       {Rect(0, 0, 8, 5), Rect(12, 0, 20, 5)}},
      {"overlapping in a band", {Rect(0, 0, 12, 5), Rect(8, 0, 20, 5)}, {Rect(0, 0, 20, 5)}},
      {"overlapping across bands",
       {Rect(0, 0, 10, 10), Rect(5, 5, 15, 15)},
       {Rect(0, 0, 10, 5), Rect(0, 5, 15, 10), Rect(5, 10, 15, 15)}},
      {"one inside another", {Rect(0, 0, 10, 10), Rect(2, 2, 4, 4)}, {Rect(0, 0, 10, 10)}},
      {"twice the same", {Rect(1, 1, 4, 4), Rect(1, 1, 4, 4)}, {Rect(1, 1, 4, 4)}},
      {"left of the origin",
       {Rect(-5, -5, 0, 0), Rect(-10, -10, -5, -5)},
       {Rect(-10, -10, -5, -5), Rect(-5, -5, 0, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = MakeRgnData(c.given);
    std::optional<TRegion> region = TRegion::FromRgnData(bytes);
    ASSERT_TRUE(region);
    EXPECT_EQ(region->Rects(), c.banded);
    // The given coordinates run from -10 to 20 across and from -10 to 15 down, so the probe leaves
    // a margin of two pixels on each side.
    ExpectUnionOf(c.given, *region, Rect(-12, -12, 22, 17));
    HRGN handle = ExtCreateRegion(nullptr, static_cast<uint32_t>(bytes.size()), bytes.data());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->Rects(), c.banded);
    DeleteObject(handle);
  }
}

TEST(RegionTest, RectanglesInAnyOrderMakeTheirUnion) {
  // The fixed seed gives the same sequence of numbers on each run, so a failing round can be
  // repeated.
  std::mt19937 random(14);
  // The small range makes overlaps, shared edges and empty or inverted rectangles frequent.
  std::uniform_int_distribution<int> coordinate(0, 12);
  std::uniform_int_distribution<int> howMany(1, 9);
  for (int round = 0; round < 300; ++round) {
    std::vector<TRect> given(static_cast<size_t>(howMany(random)));
    for (TRect& r : given) {
      r = Rect(coordinate(random), coordinate(random), coordinate(random), coordinate(random));
    }
    bool anyArea =
        std::any_of(given.begin(), given.end(), [](const TRect& r) { return !r.IsEmpty(); });
    std::optional<TRegion> region = TRegion::FromRgnData(MakeRgnData(given));
    // A region is expected exactly when at least one rectangle has an area; otherwise the data has
    // to be refused.
    ASSERT_EQ(region.has_value(), anyArea) << round;
    if (region) {
      SCOPED_TRACE(round);
      ExpectUnionOf(given, *region, Rect(0, 0, 13, 13));
    }
  }
}

TEST(RegionTest, BandingRefusesAUnionBeyondItsLimits) {
  // A staircase of four overlapping squares: seven bands of one span each, seen in 16 steps.
  std::vector<TRect> stairs;
  // Adds the lowest square first, so the input is not in banded order. The edges 0 to 7 give seven
  // bands, covered by 1, 2, 3, 4, 3, 2 and 1 squares, which add up to the 16 steps.
  for (int i = 3; i >= 0; --i) {
    stairs.push_back(Rect(i, i, i + 4, i + 4));
  }
  // Both limits are inclusive: 7 and 16 just suffice, and one less of either is refused. A refusal
  // here would show as size 0.
  ASSERT_EQ(BandedUnion(stairs, 7, 16).value_or(std::vector<TRect>{}).size(), 7u);
  EXPECT_FALSE(BandedUnion(stairs, 6, 16));
  EXPECT_FALSE(BandedUnion(stairs, 7, 15));
}

TEST(RegionTest, AcceptedVariants) {
  std::vector<uint8_t> bytes = kTwoBands;
  Put32(bytes, 12, 0);  // no list size given
  EXPECT_TRUE(TRegion::FromRgnData(bytes));
  bytes = kTwoBands;
  Put32(bytes, 16, 99);  // a wrong bound is recomputed
  ASSERT_TRUE(TRegion::FromRgnData(bytes));
  EXPECT_EQ(TRegion::FromRgnData(bytes)->BoundsRect(), Rect(0, 0, 10, 5));
  bytes = kTwoBands;
  bytes.push_back(0);  // bytes behind the rectangles are not read
  EXPECT_TRUE(TRegion::FromRgnData(bytes));
  bytes = kTwoBands;
  // The second rectangle becomes (12,0)-(14,2), in the same band as (0,0)-(10,2) with a gap of two
  // between them.
  Put32(bytes, 48, 12);  // second rectangle in the first band, right of the first
  Put32(bytes, 52, 0);
  Put32(bytes, 56, 14);
  Put32(bytes, 60, 2);
  EXPECT_TRUE(TRegion::FromRgnData(bytes));
  // A transform is refused for being given at all, although the region data beside it is valid.
  int transform = 0;
  EXPECT_EQ(ExtCreateRegion(&transform, static_cast<uint32_t>(kTwoBands.size()), kTwoBands.data()),
            nullptr);
}

TEST(WindowShapeTest, AShapedWindowShowsAndTakesInputOnlyInsideItsRegion) {
  headless::HeadlessEnvironment env;
  std::vector<std::string> log;
  TForm* beneath = platform::testing::MakeForm(0, 0, 200, 200, clGreen);
  platform::testing::AddProbe(beneath, "beneath", Bounds(0, 0, 200, 200), &log)->Fill = clGreen;
  beneath->Show();
  // Shown after the green form, so it lies on top; whatever reaches the green one at this place
  // comes through the cut-away parts.
  TForm* form = platform::testing::MakeForm(100, 100, 10, 5, clRed);
  platform::testing::AddProbe(form, "shaped", Bounds(0, 0, 10, 5), &log)->Fill = clRed;
  form->Show();
  HRGN region = ExtCreateRegion(nullptr, static_cast<uint32_t>(kTwoBands.size()), kTwoBands.data());
  // From here the window owns the region, so the test does not delete it.
  EXPECT_EQ(SetWindowRgn(form, region, true), 1);
  EXPECT_EQ(form->WindowRegion(), region);
  const auto* window = env.Window(*form);
  EXPECT_EQ(window->Shape, (std::vector<TRect>{Rect(0, 0, 10, 2), Rect(2, 2, 8, 5)}));
  // Screen (100, 103) is (0, 3) in the form, left of the second band, which starts at 2; (103,
  // 103) is (3, 3) and inside it.
  EXPECT_EQ(env.Windows().ScreenPixel(100, 103), static_cast<uint32_t>(clGreen));  // outside
  EXPECT_EQ(env.Windows().ScreenPixel(103, 103), static_cast<uint32_t>(clRed));    // inside
  EXPECT_EQ(FindDragTarget({100, 103}, true), beneath->Controls(0));
  env.Windows().Click(100, 103);
  env.Windows().Click(103, 103);
  // The log is compared only after the pending events have run. The first click arrives in the
  // coordinates of the form beneath, the second in those of the shaped form.
  env.Loop().ProcessPending();
  EXPECT_EQ(log, (std::vector<std::string>{"beneath:downL 100,103", "beneath:click",
                                           "beneath:upL 100,103", "beneath:leave",
                                           "shaped:downL 3,3", "shaped:click", "shaped:upL 3,3"}));
  SetWindowRgn(form, nullptr, true);  // rectangular again; the old region is freed
  EXPECT_TRUE(window->Shape.empty());
}

}  // namespace
}  // namespace platform
