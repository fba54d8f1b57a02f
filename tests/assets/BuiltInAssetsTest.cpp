/*
 * Checks the data built into the program against the way it is drawn and played: window pictures,
 * button strips, region masks, the packed intro sound and the icons. A table of windows feeds the
 * parameterised tests, which compare each strip with the picture under its button and each mask
 * with the picture's yellow ground. The intro tests unpack the block and measure silence, length
 * and peak. Some icon tests read files below ORLENVO_SOURCE_DIR, so the source tree has to be
 * present when they run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "assets/BuiltInAssets.h"
#include "assets/LZRW1KH.h"
#include "platform/services/IconFile.h"
#include "tests/support/Bmp8.h"
#include "tests/support/LittleEndian.h"

namespace {

using test_support::Le16;
using test_support::Le32;
using test_support::ReadBmp8;
using test_support::TBmp8;
using TRgb = std::array<uint8_t, 3>;
constexpr TRgb kYellow = {255, 255, 0};

// An unreadable picture is recorded as a failure and comes back 0 by 0; the fatal ASSERT macros
// cannot be used in a function that returns a value.
TBmp8 Load(std::span<const uint8_t> file) {
  const auto bmp = ReadBmp8(file);
  if (!bmp) {
    ADD_FAILURE() << "not an 8-bit bottom-up BMP with a 256-entry palette";
    return {};
  }
  return *bmp;
}

// A button's place in window coordinates. Width is that of one image, a quarter of the strip.
struct TButton {
  std::string Name;
  std::span<const uint8_t> (*Strip)();
  int Left, Top, Width, Height;
};

// Buttons are listed from the bottom of the stack to the top;
// PressedLooksStayClearOfTheButtonsAbove relies on that order.
struct TWindow {
  std::string Name;
  std::span<const uint8_t> (*Picture)();
  std::span<const uint8_t> (*Mask2)();
  int Width, Height;
  std::vector<TButton> Buttons;
};

std::vector<TWindow> Windows() {
  return {
      {"Main",
       assets::MainPicture,
       assets::MainMask2,
       167,
       170,
       {{"Play", assets::PlayStrip, 8, 59, 105, 52},
        {"Rec", assets::RecStrip, 8, 112, 103, 50},
        {"Off", assets::OffStrip, 100, 25, 57, 58},
        {"Min", assets::MinStrip, 52, 10, 43, 43},
        {"Stop", assets::StopStrip, 112, 116, 50, 50}}},
      {"Splash",
       assets::SplashPicture,
       assets::SplashMask2,
       568,
       372,
       {{"CoolButton1", assets::SplashButtonStrip, 209, 224, 150, 89}}},
  };
}

class Window : public testing::TestWithParam<TWindow> {};

TEST_P(Window, PictureHasTheClientSizeAndAYellowGround) {
  const TWindow& w = GetParam();
  const TBmp8 picture = Load(w.Picture());
  EXPECT_EQ(picture.Width, w.Width);
  EXPECT_EQ(picture.Height, w.Height);
  // The corners are ground, of exactly the colour the mask cuts away.
  EXPECT_EQ(picture.Rgb(0, 0), kYellow);
  EXPECT_EQ(picture.Rgb(w.Width - 1, w.Height - 1), kYellow);
}

TEST_P(Window, StripsShareThePaletteAndMatchTheSurfaceUnderTheirButton) {
  const TWindow& w = GetParam();
  const TBmp8 picture = Load(w.Picture());
  for (const TButton& b : w.Buttons) {
    SCOPED_TRACE(b.Name);
    const TBmp8 strip = Load(b.Strip());
    // Fatal, because the loops below index the strip by these sizes. The Play strip, for example,
    // must be 4 * 105 = 420 pixels wide.
    ASSERT_EQ(strip.Width, 4 * b.Width);
    ASSERT_EQ(strip.Height, b.Height);
    // Equal palettes are what allow the checks below to compare indices instead of colours.
    EXPECT_EQ(strip.Palette, picture.Palette);
    int pressedDiffers = 0;
    int holes = 0;
    // The key colour is the bottom-left pixel of the first image. The pressed image starts at
    // column 2 * Width and must have the same key in its own corner.
    const uint8_t key = strip.At(0, b.Height - 1);
    EXPECT_EQ(strip.At(2 * b.Width, b.Height - 1), key) << "image 3 has another key colour";
    for (int y = 0; y < b.Height; ++y) {
      for (int x = 0; x < b.Width; ++x) {
        const uint8_t surface = picture.At(b.Left + x, b.Top + y);
        ASSERT_EQ(strip.At(x, y), surface) << "image 1 at " << x << "," << y;
        ASSERT_EQ(strip.At(b.Width + x, y), surface) << "image 2 at " << x << "," << y;
        ASSERT_EQ(strip.At(3 * b.Width + x, y), surface) << "image 4 at " << x << "," << y;
        const uint8_t pressed = strip.At(2 * b.Width + x, y);
        pressedDiffers += pressed != surface;
        // A key-coloured pixel is drawn transparent: in the pressed image it would show the
        // surface, so it must be key-coloured there too.
        holes += pressed == key && surface != key;
      }
    }
    // More than a tenth of the pixels must change: for Play, 105 * 52 / 10 = 546.
    EXPECT_GT(pressedDiffers, b.Width * b.Height / 10) << "image 3 does not look pressed";
    EXPECT_EQ(holes, 0);
  }
}

// Buttons stack in their stored order. Where a later button's image covers an earlier one, the
// earlier one's pressed look must equal the surface there: the later button paints over it
// with the surface's pixels.
TEST_P(Window, PressedLooksStayClearOfTheButtonsAbove) {
  const TWindow& w = GetParam();
  const TBmp8 picture = Load(w.Picture());
  for (size_t lower = 0; lower < w.Buttons.size(); ++lower) {
    const TButton& a = w.Buttons[lower];
    const TBmp8 aStrip = Load(a.Strip());
    for (size_t upper = lower + 1; upper < w.Buttons.size(); ++upper) {
      const TButton& b = w.Buttons[upper];
      const TBmp8 bStrip = Load(b.Strip());
      const uint8_t bKey = bStrip.At(0, b.Height - 1);
      // The loops cover the intersection of the two rectangles and do not run when there is none.
      // Play spans columns 8 to 112 and rows 59 to 110, Off columns 100 to 156 and rows 25 to 82,
      // so they share columns 100 to 112 and rows 59 to 82.
      for (int y = std::max(a.Top, b.Top); y < std::min(a.Top + a.Height, b.Top + b.Height); ++y) {
        for (int x = std::max(a.Left, b.Left); x < std::min(a.Left + a.Width, b.Left + b.Width);
             ++x) {
          // Where the upper button has its key colour it paints nothing, so the lower one's
          // pressed look may differ there.
          if (bStrip.At(x - b.Left, y - b.Top) != bKey) {
            ASSERT_EQ(aStrip.At(2 * a.Width + x - a.Left, y - a.Top), picture.At(x, y))
                << a.Name << " pressed under " << b.Name << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

// Right and Bottom are exclusive, so a rectangle covers the rows from Top to Bottom - 1.
struct TRect {
  int32_t Left, Top, Right, Bottom;
};

TEST_P(Window, MaskFollowsThePictureWithOneRectanglePerBandCoveringEveryRow) {
  const TWindow& w = GetParam();
  const TBmp8 picture = Load(w.Picture());
  const std::span<const uint8_t> mask = w.Mask2();
  // Room for the 4-byte count and the 32-byte header, so the fixed fields can be read without
  // running past the end.
  ASSERT_GE(mask.size(), 4u + 32u);
  const uint32_t count = Le32(mask, 0);
  // The leading count does not include its own 4 bytes. Offsets from here on are relative to the
  // data after it.
  ASSERT_EQ(count, mask.size() - 4);
  const auto data = mask.subspan(4);
  EXPECT_EQ(Le32(data, 0), 32u);  // header size
  EXPECT_EQ(Le32(data, 4), 1u);   // rectangles
  const uint32_t n = Le32(data, 8);
  // Each rectangle takes four 32-bit values, 16 bytes, so ten of them make a count of 32 + 160 =
  // 192. This must hold before the loop reads them.
  ASSERT_EQ(count, 32 + 16 * n);
  EXPECT_EQ(Le32(data, 12), 16 * n);
  std::vector<TRect> rects;
  for (uint32_t i = 0; i < n; ++i) {
    const size_t at = 32 + 16 * size_t{i};
    rects.push_back({static_cast<int32_t>(Le32(data, at)), static_cast<int32_t>(Le32(data, at + 4)),
                     static_cast<int32_t>(Le32(data, at + 8)),
                     static_cast<int32_t>(Le32(data, at + 12))});
  }
  // The header's bounding box is worked out again from the rectangles instead of being taken on
  // trust.
  TRect bound = rects.front();
  for (const TRect& r : rects) {
    bound = {std::min(bound.Left, r.Left), std::min(bound.Top, r.Top),
             std::max(bound.Right, r.Right), std::max(bound.Bottom, r.Bottom)};
  }
  EXPECT_EQ(static_cast<int32_t>(Le32(data, 16)), bound.Left);
  EXPECT_EQ(static_cast<int32_t>(Le32(data, 20)), bound.Top);
  EXPECT_EQ(static_cast<int32_t>(Le32(data, 24)), bound.Right);
  EXPECT_EQ(static_cast<int32_t>(Le32(data, 28)), bound.Bottom);

  // Bands follow each other without gaps from the first row to the last; each row's rectangle
  // runs from one pixel right of its first non-ground pixel to its last one.
  int32_t row = 0;
  for (const TRect& r : rects) {
    ASSERT_EQ(r.Top, row) << "bands out of order or a row left uncovered";
    ASSERT_GT(r.Bottom, r.Top);
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
      int first = -1;
      int last = -1;
      for (int x = 0; x < picture.Width; ++x) {
        if (picture.Rgb(x, y) != kYellow) {
          first = first < 0 ? x : first;
          last = x;
        }
      }
      ASSERT_GE(first, 0) << "row " << y << " is all ground";
      // If a row's first non-ground pixel is 10 and its last is 150, the rectangle runs from 11 to
      // 151, with 151 exclusive: pixel 10 is cut off and 150 is kept.
      EXPECT_EQ(r.Left, first + 1) << "row " << y;
      EXPECT_EQ(r.Right, last + 1) << "row " << y;
    }
    // One rectangle per band: the next band differs.
    row = r.Bottom;
  }
  EXPECT_EQ(row, w.Height);
  for (size_t i = 1; i < rects.size(); ++i) {
    // Neighbours with the same Left and Right would be one taller band, so they must have been
    // merged.
    EXPECT_FALSE(rects[i].Left == rects[i - 1].Left && rects[i].Right == rects[i - 1].Right)
        << "bands " << i - 1 << " and " << i << " are alike";
  }
}

INSTANTIATE_TEST_SUITE_P(Assets, Window, testing::ValuesIn(Windows()),
                         [](const testing::TestParamInfo<TWindow>& param) {
                           return param.param.Name;
                         });

TEST(MainPicture, MinusSignIsALightBarExactlyWhereTheTraceRuns) {
  const TBmp8 picture = Load(assets::MainPicture());
  const TRgb bar = picture.Rgb(63, 36);
  EXPECT_GT(bar[0] + bar[1] + bar[2], 3 * 200) << "the bar is not light";
  for (int y = 35; y <= 42; ++y) {
    for (int x = 62; x <= 86; ++x) {
      // The bar is 23 columns by 6 rows. The loops reach one pixel further on every side, so a bar
      // that is too large fails as well as one that is too small.
      const bool inside = x >= 63 && x <= 85 && y >= 36 && y <= 41;
      EXPECT_EQ(picture.Rgb(x, y) == bar, inside) << x << "," << y;
    }
  }
}

TEST(IntroBlock, DecodesCompletelyIntoItsRoomWithTheExpectedShape) {
  const auto block = assets::IntroBlock();
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(block[0], 0x40);
  std::vector<uint8_t> room(assets::IntroRoomBytes);
  const auto result =
      assets::DecompressBlock(block.data(), room.data(), static_cast<uint32_t>(block.size()),
                              static_cast<uint32_t>(room.size()));
  ASSERT_TRUE(result.Complete()) << static_cast<int>(result.Status);
  // Samples are 16 bits wide, so an odd byte count would mean half a sample.
  EXPECT_EQ(result.Count % 2, 0u);
  const uint32_t samples = result.Count / 2;
  // 94208 is 23 * 4096, the samples needed to fill the 23 buffers that play first.
  EXPECT_GE(samples, 94208u);
  EXPECT_LE(samples, 100000u);

  std::vector<int> s(samples);
  for (uint32_t i = 0; i < samples; ++i) {
    // Joins the low and high byte, then narrows to 16 bits to recover the sign: bytes 0xFF 0xFF
    // give -1.
    s[i] = static_cast<int16_t>(room[2 * i] | (room[2 * i + 1] << 8));
  }
  const auto firstSound = std::find_if(s.begin(), s.end(), [](int v) { return v != 0; });
  const auto lead = firstSound - s.begin();
  // The leading silence must last between 0.25 and 0.35 s at 22050 samples per second, which is
  // 5512 to 7717 samples.
  EXPECT_GE(lead, 22050 * 25 / 100);
  EXPECT_LE(lead, 22050 * 35 / 100);
  // The 23 buffers of 4096 samples that play first hold the whole phrase: silence after them.
  const auto lastSound = std::find_if(s.rbegin(), s.rend(), [](int v) { return v != 0; });
  // Counting back from rend gives the index just past the last non-zero sample: with ten samples
  // and the last sound at index 6, the result is 7.
  const auto end = s.rend() - lastSound;
  EXPECT_LT(end, 23 * 4096);
  EXPECT_GT(end, lead + 22050 * 2) << "less than 2 s of speech";
  int peak = 0;
  for (int v : s) {
    peak = std::max(peak, std::abs(v));
  }
  EXPECT_GE(peak, 29000);
  EXPECT_LE(peak, 30500);
}

TEST(IntroBlock, CutShortIsReportedAsDamaged) {
  const auto block = assets::IntroBlock();
  std::vector<uint8_t> room(assets::IntroRoomBytes);
  bool anyCutOff = false;
  // Where a cut falls within an item depends on the item's size, so several lengths are tried and
  // just one of them has to report bsCutOff. The output must be shorter for each.
  for (uint32_t cut = 1; cut <= 4; ++cut) {
    const auto result = assets::DecompressBlock(block.data(), room.data(),
                                                static_cast<uint32_t>(block.size()) - cut,
                                                static_cast<uint32_t>(room.size()));
    // Dropping bytes either cuts an item short or leaves fewer, whole items.
    anyCutOff |= result.Status == assets::TBlockStatus::bsCutOff;
    EXPECT_LT(result.Count, 193080u);
  }
  EXPECT_TRUE(anyCutOff);
  // The whole sound needs at least 2 * 94208 = 188416 bytes, so a limit of 100000 must stop the
  // decoder early, and it may not count more than it was given.
  const auto small = assets::DecompressBlock(block.data(), room.data(),
                                             static_cast<uint32_t>(block.size()), 100000);
  EXPECT_EQ(small.Status, assets::TBlockStatus::bsRoomFull);
  EXPECT_LE(small.Count, 100000u);
}

// The window's icon: the 16-colour icon file at 32 and the soft drawing at the other sizes,
// each with transparent corners and centred (as much margin on the right as on the left).
TEST(Icon, WindowIconsAreCentredWithTransparentCorners) {
  std::vector<platform::IconImage> icons;
  std::optional<platform::IconImage> file = platform::ReadIconFile(assets::IconFile());
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->Width, assets::IconSize);
  EXPECT_EQ(file->Height, assets::IconSize);
  icons.push_back(*file);
  for (const assets::IconDrawing& drawing : assets::IconDrawings()) {
    ASSERT_EQ(drawing.Rgba.size(), static_cast<size_t>(drawing.Size) * drawing.Size * 4);
    icons.push_back({drawing.Size, drawing.Size, {drawing.Rgba.begin(), drawing.Rgba.end()}});
  }
  for (const platform::IconImage& icon : icons) {
    const int n = icon.Width;
    // Pixels are four bytes each, with alpha last. The icons are square, so n serves as both width
    // and height.
    auto alpha = [&](int x, int y) {
      return icon.Rgba[(static_cast<size_t>(y) * static_cast<size_t>(n) + x) * 4 + 3];
    };
    EXPECT_EQ(alpha(0, 0), 0) << n;
    EXPECT_EQ(alpha(n - 1, 0), 0) << n;
    EXPECT_EQ(alpha(0, n - 1), 0) << n;
    EXPECT_EQ(alpha(n - 1, n - 1), 0) << n;
    EXPECT_EQ(alpha(n / 2, n / 2), 255) << n;
    // The middle row meets the face as far in from the right as from the left, and the
    // outer columns carry as much of the face.
    auto firstCovered = [&](int from, int step) {
      int x = from;
      while (x >= 0 && x < n && alpha(x, n / 2) < 128) {
        x += step;
      }
      return step > 0 ? x : n - 1 - x;
    };
    EXPECT_EQ(firstCovered(0, 1), firstCovered(n - 1, -1)) << n;
    int left = 0;
    int right = 0;
    for (int y = 0; y < n; ++y) {
      left += alpha(0, y) + alpha(1, y);
      right += alpha(n - 1, y) + alpha(n - 2, y);
    }
    // The two outermost columns on each side may differ by the alpha of two fully opaque pixels,
    // 510 in total.
    EXPECT_NEAR(left, right, 255 * 2) << n;
  }
  // The 16-colour icon holds only the standard colours.
  const std::set<uint32_t> standard = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                       0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                       0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  // Alpha is ignored, so the colour stored under a transparent pixel must be a standard one too.
  for (size_t i = 0; i < file->Rgba.size(); i += 4) {
    uint32_t rgb =
        uint32_t{file->Rgba[i]} << 16 | uint32_t{file->Rgba[i + 1]} << 8 | file->Rgba[i + 2];
    EXPECT_TRUE(standard.contains(rgb)) << std::hex << rgb;
  }
}

// A file that cannot be opened gives an empty vector, which the callers' size checks then report.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The desktop's icon files, installed from the source tree.
TEST(Icon, IcoIs32By32AtFourBitsWithAMask) {
  const auto ico = ReadFile(std::string(ORLENVO_SOURCE_DIR) + "/assets/data/icon/orlenvo.ico");
  // A 6-byte header, one 16-byte entry and the image. The image's 744 bytes are a 40-byte header,
  // 64 of palette, 512 of colour rows and 128 of mask rows.
  ASSERT_EQ(ico.size(), 6u + 16u + 744u);
  EXPECT_EQ(Le16(ico, 2), 1);  // icon
  EXPECT_EQ(Le16(ico, 4), 1);  // one image
  EXPECT_EQ(ico[6], 32);
  EXPECT_EQ(ico[7], 32);
  EXPECT_EQ(Le16(ico, 12), 4);  // bits per pixel
  EXPECT_EQ(Le32(ico, 14), 744u);
  const size_t image = Le32(ico, 18);
  ASSERT_EQ(image, 22u);
  EXPECT_EQ(Le32(ico, image + 4), 32u);
  EXPECT_EQ(Le32(ico, image + 8), 64u);  // colour and mask rows together
  EXPECT_EQ(Le16(ico, image + 14), 4);
  // The mask's first row (the bottom one) starts transparent, at a rounded corner.
  const size_t mask = image + 40 + 64 + 32 * 16;
  // The top bit of a mask byte is its leftmost pixel, and a set bit means transparent.
  EXPECT_EQ(ico[mask] & 0x80, 0x80);
}

TEST(Icon, PngSizesForTheDesktop) {
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const auto png = ReadFile(std::string(ORLENVO_SOURCE_DIR) + "/assets/data/icon/orlenvo-" +
                              std::to_string(size) + ".png");
    ASSERT_GT(png.size(), 24u) << size;
    EXPECT_EQ(png[1], 'P');
    // PNG stores its numbers with the high byte first, unlike the other formats read here. Width
    // is at offset 16 and height at 20, which is why more than 24 bytes are required above.
    const auto be32 = [&](size_t at) {
      return (uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) |
             (uint32_t{png[at + 2]} << 8) | png[at + 3];
    };
    EXPECT_EQ(be32(16), static_cast<uint32_t>(size));
    EXPECT_EQ(be32(20), static_cast<uint32_t>(size));
  }
}

}  // namespace
