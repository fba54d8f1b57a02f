/*
 * Turns RGNDATA bytes into regions, both directly through TRegion and through the handle calls,
 * and checks what comes back. The tests share one constant 64-byte sample: it is compared as it
 * stands, copied and damaged, or copied and varied in ways that must still be accepted. The last
 * test gives the same sample to a window as its shape and follows it to the screen, to drag
 * targets and to mouse clicks. Changing the sample therefore shifts the offsets, sizes and pixels
 * expected throughout.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/Forms.h"
#include "platform/Regions.h"
#include "platform/backend/headless/HeadlessEnvironment.h"
#include "tests/platform/GuiFixtures.h"

namespace platform {
namespace {

// Stores the value low byte first whatever the host's byte order, so -3 goes in as FD FF FF FF. It
// overwrites in place and never grows the vector: at + 3 must lie inside it.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

// Two bands: (0,0)-(10,2) and (2,2)-(8,5).
const std::vector<uint8_t> kTwoBands = {
    32, 0, 0, 0, 1, 0, 0, 0, 2,  0, 0, 0, 32, 0, 0, 0,  // dwSize, iType, nCount, nRgnSize
    0,  0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 5,  0, 0, 0,  // rcBound
    0,  0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 2,  0, 0, 0,  // first rectangle
    2,  0, 0, 0, 2, 0, 0, 0, 8,  0, 0, 0, 5,  0, 0, 0,  // second rectangle
};

TEST(RegionTest, RgnDataBytesBothWays) {
  TRegion region({Rect(0, 0, 10, 2), Rect(2, 2, 8, 5)});
  EXPECT_EQ(region.ToRgnData(), kTwoBands);
  std::optional<TRegion> read = TRegion::FromRgnData(kTwoBands);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Rects(), region.Rects());
  EXPECT_EQ(read->BoundsRect(), Rect(0, 0, 10, 5));
  // Column 9 is inside the first band, which ends at 10, but not the second, which ends at 8,
  // though (9,3) is within the bounds. Right edges are exclusive, so (10,1) is out.
  EXPECT_TRUE(read->Contains(9, 1));
  EXPECT_FALSE(read->Contains(9, 3));
  EXPECT_FALSE(read->Contains(10, 1));
}

TEST(RegionTest, RegionDataQueryGivesTheSizeThenTheBytes) {
  HRGN region = ExtCreateRegion(nullptr, static_cast<uint32_t>(kTwoBands.size()), kTwoBands.data());
  ASSERT_NE(region, nullptr);
  uint32_t size = GetRegionData(region, 0, nullptr);
  // 32 bytes of header and two rectangles of 16.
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
  // The offsets follow the sample: header fields at 0 to 12, bounds at 16, rectangles at 32 and
  // 48, each as left, top, right, bottom. The overflowing count matters because 0x10000001 * 16
  // wraps to 16 in 32 bits, which would pass for one rectangle that fits the data.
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
      {"inverted rectangle", [](auto& b) { Put32(b, 32, 20); }},
      {"empty rectangle", [](auto& b) { Put32(b, 44, 0); }},
      {"band above the previous", [](auto& b) { Put32(b, 52, static_cast<uint32_t>(-3)); }},
      {"overlapping in a band",
       [](auto& b) {
         Put32(b, 52, 0);  // second rectangle in the first band: 2..8 overlaps 0..10
         // The bottom moves along with the top, so both rectangles span rows 0 to 2 and the
         // overlap in x is the only thing wrong.
         Put32(b, 60, 2);
       }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so damage never adds up and a failure has one cause.
    std::vector<uint8_t> bytes = kTwoBands;
    c.damage(bytes);
    EXPECT_FALSE(TRegion::FromRgnData(bytes)) << c.name;
    EXPECT_EQ(ExtCreateRegion(nullptr, static_cast<uint32_t>(bytes.size()), bytes.data()), nullptr)
        << c.name;
  }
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
  // The second rectangle becomes (12,0)-(14,2), leaving a gap from 10 to 12. The stored bound
  // still ends at 10, which does not matter here either.
  Put32(bytes, 48, 12);  // second rectangle in the first band, right of the first
  Put32(bytes, 52, 0);
  Put32(bytes, 56, 14);
  Put32(bytes, 60, 2);
  EXPECT_TRUE(TRegion::FromRgnData(bytes));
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
  TForm* form = platform::testing::MakeForm(100, 100, 10, 5, clRed);
  platform::testing::AddProbe(form, "shaped", Bounds(0, 0, 10, 5), &log)->Fill = clRed;
  form->Show();
  // The form takes this handle over, so the test never deletes it.
  HRGN region = ExtCreateRegion(nullptr, static_cast<uint32_t>(kTwoBands.size()), kTwoBands.data());
  EXPECT_EQ(SetWindowRgn(form, region, true), 1);
  EXPECT_EQ(form->WindowRegion(), region);
  const auto* window = env.Window(*form);
  EXPECT_EQ(window->Shape, (std::vector<TRect>{Rect(0, 0, 10, 2), Rect(2, 2, 8, 5)}));
  // With the form at (100,100), these points are (0,3) and (3,3) in its own coordinates. Row 3
  // belongs to the second band, which covers columns 2 to 7 only.
  EXPECT_EQ(env.Windows().ScreenPixel(100, 103), static_cast<uint32_t>(clGreen));  // outside
  EXPECT_EQ(env.Windows().ScreenPixel(103, 103), static_cast<uint32_t>(clRed));    // inside
  EXPECT_EQ(FindDragTarget({100, 103}, true), beneath->Controls(0));
  env.Windows().Click(100, 103);
  env.Windows().Click(103, 103);
  env.Loop().ProcessPending();
  EXPECT_EQ(log, (std::vector<std::string>{"beneath:downL 100,103", "beneath:click",
                                           "beneath:upL 100,103", "beneath:leave",
                                           "shaped:downL 3,3", "shaped:click", "shaped:upL 3,3"}));
  SetWindowRgn(form, nullptr, true);  // rectangular again; the old region is freed
  EXPECT_TRUE(window->Shape.empty());
}

}  // namespace
}  // namespace platform
