/*
 * Loads a form with a TCoolForm surface the way a stored description would, and checks how the
 * picture and the binary Mask2 value turn into the native window's content and shape. Load does
 * the common setup: it places the surface, gives it the picture and then the mask, ends loading
 * and shows the form. Mask tables feed in damaged and unusual region data and compare the window's
 * shape with what Mask2 writes back. The rest covers design mode, pinned position, border removal
 * and moving the window by dragging the picture.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessEnvironment.h"
#include "platform/components/Forms.h"
#include "platform/services/Messages.h"
#include "skin/CoolButton.h"
#include "skin/CoolForm.h"
#include "tests/skin/SkinFixtures.h"

namespace skin {
namespace {

using platform::TColor;
using platform::TForm;
using platform::TRect;
using Bytes = std::vector<uint8_t>;

// The window sits away from the screen's origin, so mixing up screen and window coordinates
// changes the results.
constexpr int kLeft = 200;
constexpr int kTop = 120;
constexpr int kWidth = 20;
constexpr int kHeight = 10;
constexpr TColor kLeftHalf = platform::RGB(10, 200, 30);
constexpr TColor kRightHalf = platform::RGB(240, 20, 90);

// A diamond-like outline: three bands, one rectangle each, as the stored masks have.
const std::vector<TRect> kShape{{2, 0, 18, 3}, {0, 3, 20, 7}, {2, 7, 18, 10}};

// Columns 0 to 9 use palette entry 0 and columns 10 to 19 entry 1, so a shifted or scaled picture
// moves the colour edge away from x = 10.
Bytes Picture() {
  return test::MakeBmp8(kWidth, kHeight, {kLeftHalf, kRightHalf},
                        [](int x, int) { return static_cast<uint8_t>(x < kWidth / 2 ? 0 : 1); });
}

// A stored mask is a 4-byte little-endian count followed by the region data: a 32-byte header and
// 16 bytes for each rectangle. For kShape the count is 80 and the whole value takes 84 bytes.
Bytes ShapeValue() {
  return test::MakeMaskValue(test::MakeRgnData(kShape));
}

class CoolFormTest : public ::testing::Test {
 protected:
  // Loads a window the way a stored description does: surface placed, its settings in stored
  // order, the picture, then Mask2.
  TForm* Load(const Bytes& mask, bool designing = false) {
    auto* form = new TForm(platform::Application);
    form->BeginLoading();
    form->SetBounds(kLeft, kTop, kWidth, kHeight);
    surface = new TCoolForm(form);
    // Set before the surface gets its parent and mask, since design mode decides whether the
    // region goes to the window or stays with the holder.
    surface->SetState(platform::TComponentStateFlag::csDesigning, designing);
    surface->SetParent(form);
    surface->Setleft(0);
    surface->Settop(0);
    surface->Setwidth(kWidth);
    surface->Setheight(kHeight);
    surface->SetCursor(platform::crDrag);
    surface->SetAlign(platform::alClient);
    surface->SetAutoSize(true);
    surface->Picture()->LoadFromBytes(Picture());
    surface->OnMouseDown = [this](platform::TObject*, platform::TMouseButton, platform::TShiftState,
                                  int, int) { ++surfacePresses; };
    // Reading reports success for damaged values too. A bad mask costs the window its shape but
    // does not fail the load. It is read after the picture because a picture change makes the
    // holder drop its region.
    EXPECT_TRUE(platform::ReadBinaryProperty(*surface, "Mask2", mask));
    form->EndLoading();
    form->Show();
    env.Loop().ProcessPending();
    return form;
  }

  // The pointer is dereferenced unchecked, so the form has to have a native window already, as it
  // has once Load has shown it.
  const platform::headless::HeadlessWindowSystem::Window& Native(TForm* form) {
    return *env.Window(*form);
  }

  Bytes Written() { return platform::WriteBinaryProperty(*surface, "Mask2"); }

  platform::headless::HeadlessEnvironment env;
  // Belongs to the form made by Load; a second Load would overwrite the pointer.
  TCoolForm* surface = nullptr;
  int surfacePresses = 0;
};

TEST_F(CoolFormTest, MaskShapesTheWindowAndIsWrittenBackByteForByte) {
  TForm* form = Load(ShapeValue());
  EXPECT_EQ(Native(form).Shape, kShape);
  EXPECT_TRUE(Native(form).Borderless);
  EXPECT_EQ(surface->MaskSize(), 32u + 16u * 3u);
  const Bytes written = Written();
  EXPECT_EQ(written, ShapeValue());
  // Fatal, because the next lines index into the bytes.
  ASSERT_GE(written.size(), 4u);
  EXPECT_EQ(written[0], 32 + 16 * 3);  // the count, little-endian
  EXPECT_EQ(written[1], 0);
}

TEST_F(CoolFormTest, ShowsThePictureUnscaledAtTheTopLeft) {
  TForm* form = Load(ShapeValue());
  const auto& shown = Native(form).Shown;
  // Shown holds the whole rectangle without regard to the shape: (0, 0) lies outside the top band,
  // which starts at x = 2, and yet has the picture's colour here.
  EXPECT_EQ(static_cast<TColor>(shown.At(0, 0)), kLeftHalf);
  EXPECT_EQ(static_cast<TColor>(shown.At(9, 9)), kLeftHalf);
  EXPECT_EQ(static_cast<TColor>(shown.At(10, 0)), kRightHalf);
  EXPECT_EQ(static_cast<TColor>(shown.At(19, 9)), kRightHalf);
  // What lies outside the shape does not take the pointer or show: a screen point there shows
  // the desktop.
  EXPECT_EQ(env.Windows().ScreenPixel(kLeft + 0, kTop + 0, 0x123456), 0x123456u);
  // y = 4 falls in the middle band {0, 3, 20, 7}, which reaches x = 0, so this point belongs to
  // the window while (0, 0) gives the desktop colour passed in.
  EXPECT_EQ(env.Windows().ScreenPixel(kLeft + 0, kTop + 4, 0x123456),
            static_cast<uint32_t>(kLeftHalf));
}

TEST_F(CoolFormTest, CountZeroMeansNoMask) {
  TForm* form = Load(Bytes{0, 0, 0, 0});
  EXPECT_TRUE(Native(form).Shape.empty());
  // The holder object exists even without a mask; what is null is its region.
  EXPECT_EQ(surface->Mask()->Region, nullptr);
  EXPECT_EQ(Written(), (Bytes{0, 0, 0, 0}));
}

TEST_F(CoolFormTest, SurfaceWithoutRegionWritesFourZeroBytes) {
  TCoolForm bare(nullptr);
  EXPECT_EQ(platform::WriteBinaryProperty(bare, "Mask2"), (Bytes{0, 0, 0, 0}));
}

// Region data with one 32-bit field changed.
Bytes Patched(size_t offset, uint32_t value) {
  // The offset counts from the start of the region data, not of the stored value, because the
  // 4-byte count is put in front afterwards. The field is written low byte first, and at() throws
  // if it would run past the end.
  Bytes data = test::MakeRgnData(kShape);
  for (size_t i = 0; i < 4; ++i) {
    data.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
  }
  return test::MakeMaskValue(data);
}

Bytes WithCount(uint32_t count, Bytes data) {
  // Replaces just the leading count and leaves the data as it is, so the two can disagree.
  Bytes value = test::MakeMaskValue(data);
  for (size_t i = 0; i < 4; ++i) {
    value[i] = static_cast<uint8_t>(count >> (8 * i));
  }
  return value;
}

// Value is a function, so the bytes are built when the test runs and not when the table is set up.
struct BadMaskCase {
  const char* Name;
  std::function<Bytes()> Value;
};

void PrintTo(const BadMaskCase& c, std::ostream* os) {
  *os << c.Name;
}

class BadMask : public CoolFormTest, public ::testing::WithParamInterface<BadMaskCase> {};

// Whatever is wrong with the value, the outcome is the same: no region, a rectangular window and a
// written count of zero. RectangleCountOverflows is the subtle row: 0x10000003 * 16 is
// 0x100000030, which 32 bits cut down to 48, exactly the size of the three real rectangles, so a
// size check done in 32 bits would accept it.
TEST_P(BadMask, MakesNoRegionAndKeepsTheWindowRectangular) {
  TForm* form = Load(GetParam().Value());
  EXPECT_EQ(surface->Mask()->Region, nullptr);
  EXPECT_EQ(form->WindowRegion(), nullptr);
  EXPECT_TRUE(Native(form).Shape.empty());
  // The damaged bytes are not kept for writing back.
  EXPECT_EQ(Written(), (Bytes{0, 0, 0, 0}));
  // The rectangular window still shows the picture and takes the pointer everywhere.
  EXPECT_EQ(env.Windows().ScreenPixel(kLeft, kTop, 0), static_cast<uint32_t>(kLeftHalf));
  EXPECT_EQ(surface->MaskSize(), surface->MaskData().size());
}

// Offsets in the region data: 0 dwSize, 4 iType, 8 nCount, 12 nRgnSize, 32 the first
// rectangle (left, top, right, bottom), 48 the second.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, BadMask, ::testing::Values(
    BadMaskCase{"Empty", [] { return Bytes{}; }},
    BadMaskCase{"CountCutShort", [] { return Bytes{0x30, 0}; }},
    BadMaskCase{"DataCutShort", [] {
      Bytes v = ShapeValue();
      // The count still promises 80 bytes, but 75 remain.
      v.resize(v.size() - 5);
      return v;
    }},
    BadMaskCase{"CountHuge", [] { return WithCount(0xFFFFFFFFu, test::MakeRgnData(kShape)); }},
    BadMaskCase{"CountBelowTheData", [] { return WithCount(32 + 16, test::MakeRgnData(kShape)); }},
    BadMaskCase{"HeaderOnly", [] { return test::MakeMaskValue(test::MakeRgnData({})); }},
    BadMaskCase{"HeaderCutShort", [] {
      Bytes data = test::MakeRgnData(kShape);
      // The count is taken from the shortened data and agrees with it, so it is the missing part
      // of the 32-byte header that has to be noticed.
      data.resize(20);
      return test::MakeMaskValue(data);
    }},
    BadMaskCase{"HeaderSizeWrong", [] { return Patched(0, 40); }},
    BadMaskCase{"NotRectangles", [] { return Patched(4, 2); }},
    BadMaskCase{"RectanglesBeyondTheData", [] { return Patched(8, 4); }},
    BadMaskCase{"RectangleCountOverflows", [] { return Patched(8, 0x10000003u); }},
    BadMaskCase{"ListSizeTooSmall", [] { return Patched(12, 16); }},
    BadMaskCase{"ListSizeBeyondTheData", [] { return Patched(12, 16 * 40); }},
    BadMaskCase{"OnlyEmptyRectangles", [] {
      // The first rectangle has no height (3 to 3) and the second runs from 20 back to 0. With
      // both skipped nothing is left to make a region from.
      return test::MakeMaskValue(test::MakeRgnData({{2, 3, 18, 3}, {20, 3, 0, 7}}));
    }}),
    [](const auto& param) { return std::string(param.param.Name); });
// clang-format on

struct GoodMaskCase {
  const char* Name;
  std::function<Bytes()> Value;
  std::vector<TRect> Shape;  // the window's shape, in banded order
};

void PrintTo(const GoodMaskCase& c, std::ostream* os) {
  *os << c.Name;
}

class GoodMask : public CoolFormTest, public ::testing::WithParamInterface<GoodMaskCase> {};

TEST_P(GoodMask, ShapesTheWindowAndIsWrittenBackAsItsRegion) {
  const GoodMaskCase& c = GetParam();
  TForm* form = Load(c.Value());
  EXPECT_EQ(Native(form).Shape, c.Shape);
  ASSERT_NE(surface->Mask()->Region, nullptr);
  // In a running window the holder and the form refer to the same region object, not to two equal
  // ones.
  EXPECT_EQ(form->WindowRegion(), surface->Mask()->Region);
  // Output comes from the region that was made, not from the bytes read. The overlapping row reads
  // two rectangles and writes one.
  EXPECT_EQ(Written(), test::MakeMaskValue(test::MakeRgnData(c.Shape)));
  EXPECT_EQ(surface->MaskSize(), surface->MaskData().size());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, GoodMask, ::testing::Values(
    GoodMaskCase{"BytesBeyondTheCountAreIgnored", [] {
      Bytes v = ShapeValue();
      // The count still says 80, so these three bytes lie beyond it and are not written back
      // either.
      v.insert(v.end(), {0xFF, 0xFF, 0xFF});
      return v;
    }, kShape},
    // Region creation skips empty rectangles and bands the others whatever their order.
    GoodMaskCase{"InvertedRectangleSkipped", [] { return Patched(32, 19); },  // left 19 > right 18
                 {kShape[1], kShape[2]}},
    GoodMaskCase{"EmptyRectangleSkipped", [] { return Patched(36, 3); },  // top = bottom = 3
                 {kShape[1], kShape[2]}},
    GoodMaskCase{"BandsOutOfOrder", [] {
      return test::MakeMaskValue(test::MakeRgnData({{0, 3, 20, 7}, {2, 0, 18, 3}}));
    }, {{2, 0, 18, 3}, {0, 3, 20, 7}}},
    GoodMaskCase{"OverlappingInOneBand", [] {
      // Both span rows 0 to 5 and overlap from x = 8 to 12, so they merge into one rectangle from
      // 0 to 20.
      return test::MakeMaskValue(test::MakeRgnData({{0, 0, 12, 5}, {8, 0, 20, 5}}));
    }, {{0, 0, 20, 5}}},
    GoodMaskCase{"RightToLeftInOneBand", [] {
      // Sorted by left edge but not merged, since x = 8 to 12 lies between them.
      return test::MakeMaskValue(test::MakeRgnData({{12, 0, 20, 5}, {0, 0, 8, 5}}));
    }, {{0, 0, 8, 5}, {12, 0, 20, 5}}}),
    [](const auto& param) { return std::string(param.param.Name); });
// clang-format on

TEST_F(CoolFormTest, PictureChangeAfterLoadingKeepsTheWindowsShape) {
  TForm* form = Load(ShapeValue());
  // The window goes on using the region after this, so dropping it from the holder must not free
  // it. At design time the region belongs to the holder alone and is freed.
  surface->Picture()->LoadFromBytes(test::MakePlain(kWidth, kHeight, platform::clBlue));
  EXPECT_EQ(Native(form).Shape, kShape);
  EXPECT_EQ(surface->Mask()->Region, nullptr);  // the holder let go of it
  EXPECT_EQ(Written(), (Bytes{0, 0, 0, 0}));
}

TEST_F(CoolFormTest, ABadPictureGivesAnEmptyBitmap) {
  TForm* form = Load(ShapeValue());
  // It has a bitmap's signature but is too short for the header, so the contents have to be
  // rejected and not just the type.
  const Bytes junk{'B', 'M', 1, 2, 3};
  surface->Picture()->LoadFromBytes(junk);
  ASSERT_NE(surface->Picture()->Graphic(), nullptr);
  EXPECT_TRUE(surface->Picture()->Graphic()->Empty());
  EXPECT_EQ(Native(form).Shape, kShape);
}

TEST_F(CoolFormTest, AtDesignTimeTheMaskStaysWithTheHolder) {
  TForm* form = Load(ShapeValue(), true);
  EXPECT_TRUE(Native(form).Shape.empty());
  EXPECT_NE(surface->Mask()->Region, nullptr);
  EXPECT_EQ(Written(), ShapeValue());
  // A picture change drops (and frees) the holder's region.
  surface->Picture()->LoadFromBytes(Picture());
  EXPECT_EQ(surface->Mask()->Region, nullptr);
}

TEST_F(CoolFormTest, PositionPropertiesPinTheCorner) {
  TForm* form = Load(ShapeValue());
  // Moves are ignored: the surface stays at the form's corner whatever position is asked for.
  surface->Setleft(50);
  surface->Settop(50);
  EXPECT_EQ(surface->left(), 0);
  EXPECT_EQ(surface->top(), 0);
  // Aligned to the client area, the size comes back to the window's.
  surface->Setwidth(7);
  surface->Setheight(3);
  EXPECT_EQ(surface->width(), kWidth);
  EXPECT_EQ(surface->height(), kHeight);
  // Without alignment the size setters take effect, which shows that it was the alignment that
  // undid them above.
  surface->SetAlign(platform::alNone);
  surface->Setwidth(7);
  surface->Setheight(3);
  EXPECT_EQ(surface->width(), 7);
  EXPECT_EQ(surface->height(), 3);
  (void)form;
}

TEST_F(CoolFormTest, OnlyAFormParentLosesItsBorder) {
  auto* form = new TForm(platform::Application);
  form->SetBorderStyle(platform::bsSizeable);
  auto* panel = new platform::TWinControl(form);
  panel->SetParent(form);
  panel->SetBounds(5, 5, 30, 30);
  auto* onPanel = new TCoolForm(form);
  // Not aligned, so the move from (4, 6) to (0, 0) checked below comes from the surface pinning
  // itself and not from the panel's layout.
  onPanel->SetAlign(platform::alNone);
  onPanel->SetBounds(4, 6, 10, 10);
  onPanel->SetParent(panel);
  EXPECT_EQ(form->BorderStyle(), platform::bsSizeable);
  EXPECT_EQ(onPanel->Left(), 0);
  EXPECT_EQ(onPanel->Top(), 0);
  // The same form keeps its sizeable border while the surface sits on the panel, and loses it as
  // soon as a surface is its direct child.
  auto* onForm = new TCoolForm(form);
  onForm->SetParent(form);
  EXPECT_EQ(form->BorderStyle(), platform::bsNone);
  delete form;
}

TEST_F(CoolFormTest, MaskHolderCanBeReplacedButNotCleared) {
  // Loaded in design mode so the holder has a region of its own; the zero count written after the
  // exchange then shows that the new, empty holder is in use.
  Load(ShapeValue(), true);
  TRegionType* own = surface->Mask();
  // Null is ignored, so code that reads Mask()->Region can rely on a holder being there.
  surface->SetMask(nullptr);
  EXPECT_EQ(surface->Mask(), own);
  auto* other = new TRegionType();
  surface->SetMask(other);
  EXPECT_EQ(surface->Mask(), other);
  EXPECT_EQ(other->Surface, surface);
  EXPECT_EQ(Written(), (Bytes{0, 0, 0, 0}));
}

TEST_F(CoolFormTest, SurfaceAnswersEraseBackground) {
  Load(ShapeValue());
  // For this message a nonzero answer means the background has been dealt with, so the default
  // erase is left out.
  EXPECT_EQ(surface->Perform(platform::WM_ERASEBKGND, 0, 0), 1);
}

// Presses at a screen point, moves by the steps given and releases, one step at a time.
void Drag(platform::headless::HeadlessEnvironment& env, int button, platform::TPoint from,
          const std::vector<platform::TPoint>& by) {
  auto* windows = &env.Windows();
  std::deque<std::function<void()>> steps;
  steps.push_back([=] { windows->MouseDown(from.X, from.Y, button); });
  platform::TPoint at = from;
  for (platform::TPoint step : by) {
    // The steps are relative to the previous point, not to the start. Each closure copies the
    // point as it is now, so later additions do not change moves already queued.
    at = {at.X + step.X, at.Y + step.Y};
    steps.push_back([=] { windows->MouseMove(at.X, at.Y); });
  }
  steps.push_back([=] { windows->MouseUp(at.X, at.Y, button); });
  env.RunScript(std::move(steps));
}

TEST_F(CoolFormTest, LeftDragOnThePictureMovesTheWindow) {
  TForm* form = Load(ShapeValue());
  // The steps add up to 4 + 9 - 1 = 12 across and 2 + 5 + 1 = 8 down. Both the form's own position
  // and the native window's have to end there.
  Drag(env, 0, {kLeft + 10, kTop + 5}, {{4, 2}, {9, 5}, {-1, 1}});
  EXPECT_EQ(form->Left(), kLeft + 12);
  EXPECT_EQ(form->Top(), kTop + 8);
  EXPECT_EQ(Native(form).Left, kLeft + 12);
  EXPECT_EQ(Native(form).Top, kTop + 8);
  EXPECT_EQ(surfacePresses, 0);  // the surface raises no press event of its own
}

TEST_F(CoolFormTest, RightAndMiddleDragsDoNothing) {
  TForm* form = Load(ShapeValue());
  // Separate drags with buttons 1 and 2: neither may move the window, nor reach the surface's
  // press handler.
  Drag(env, 1, {kLeft + 10, kTop + 5}, {{4, 2}});
  Drag(env, 2, {kLeft + 10, kTop + 5}, {{4, 2}});
  EXPECT_EQ(form->Left(), kLeft);
  EXPECT_EQ(form->Top(), kTop);
  EXPECT_EQ(surfacePresses, 0);
}

TEST_F(CoolFormTest, ADragStartedOnAButtonClicksItAndLeavesTheWindow) {
  TForm* form = Load(ShapeValue());
  auto* button = new TCoolButton(form);
  button->SetParent(form);
  // Covers x 6 to 13 and y 3 to 6 of the window, so the press at (8, 4) and the release at (9, 5)
  // both fall on the button and make a click.
  button->SetBounds(6, 3, 8, 4);
  int clicks = 0;
  button->OnClick = [&](platform::TObject*) { ++clicks; };
  Drag(env, 0, {kLeft + 8, kTop + 4}, {{1, 1}});
  EXPECT_EQ(form->Left(), kLeft);
  EXPECT_EQ(form->Top(), kTop);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace skin
