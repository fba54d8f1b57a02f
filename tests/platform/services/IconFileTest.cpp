#include "platform/services/IconFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/LittleEndian.h"

namespace platform {
namespace {

using test_support::Put16;
using test_support::Put32;

// An icon file with one 2 x 2 image at 4 bits per pixel: top row red, blue; bottom row
// white, black; the mask makes the top right pixel transparent.
constexpr size_t kImage = 6 + 16;
constexpr size_t kImageSize = 40 + 16 * 4 + 2 * 4 + 2 * 4;
std::vector<uint8_t> TwoByTwo() {
  std::vector<uint8_t> b(kImage + kImageSize, 0);
  Put16(b, 2, 1);  // an icon
  Put16(b, 4, 1);  // one image
  b[6] = 2;        // width
  b[7] = 2;        // height
  b[8] = 16;       // colours
  Put16(b, 10, 1);
  Put16(b, 12, 4);
  Put32(b, 14, kImageSize);
  Put32(b, 18, kImage);
  size_t h = kImage;
  Put32(b, h, 40);
  Put32(b, h + 4, 2);
  Put32(b, h + 8, 4);  // colour rows and mask rows
  Put16(b, h + 12, 1);
  Put16(b, h + 14, 4);
  // Palette entries are blue, green, red, 0: 0 black, 9 red, 12 blue, 15 white.
  size_t palette = h + 40;
  auto entry = [&](int index, uint8_t r, uint8_t g, uint8_t bl) {
    b[palette + static_cast<size_t>(index) * 4] = bl;
    b[palette + static_cast<size_t>(index) * 4 + 1] = g;
    b[palette + static_cast<size_t>(index) * 4 + 2] = r;
  };
  entry(9, 255, 0, 0);
  entry(12, 0, 0, 255);
  entry(15, 255, 255, 255);
  size_t colours = palette + 64;
  b[colours] = 0xF0;      // bottom row: white, black
  b[colours + 4] = 0x9C;  // top row: red, blue
  size_t mask = colours + 8;
  b[mask] = 0x00;      // bottom row opaque
  b[mask + 4] = 0x40;  // top row: the second pixel transparent
  return b;
}

TEST(IconFile, ReadsColoursFromThePaletteAndTransparencyFromTheMask) {
  std::optional<IconImage> icon = ReadIconFile(TwoByTwo());
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->Width, 2);
  EXPECT_EQ(icon->Height, 2);
  EXPECT_EQ(icon->Rgba, (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 0,  // top row
                                              255, 255, 255, 255, 0, 0, 0, 255}));
}

TEST(IconFile, TakesTheLargestImageOfTheDirectory) {
  std::vector<uint8_t> b = TwoByTwo();
  // A second entry, first in the directory, naming a 1 x 1 image that is not there: the
  // reader must pass it by for the larger one.
  std::vector<uint8_t> entry(b.begin() + 6, b.begin() + 22);
  entry[0] = entry[1] = 1;
  Put32(entry, 12, 0xFFFFFF00);
  b.insert(b.begin() + 6, entry.begin(), entry.end());
  Put16(b, 4, 2);
  Put32(b, 6 + 16 + 12, kImage + 16);
  std::optional<IconImage> icon = ReadIconFile(b);
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->Width, 2);
}

TEST(IconFile, RefusesFilesItCannotReadWhole) {
  const std::vector<uint8_t> good = TwoByTwo();
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(ReadIconFile(std::span(good.data(), n)).has_value()) << "cut to " << n;
  }
  struct Case {
    std::string what;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  const Case cases[] = {
      {"a cursor, not an icon", [](auto& b) { Put16(b, 2, 2); }},
      {"no image", [](auto& b) { Put16(b, 4, 0); }},
      {"more images than the directory holds", [](auto& b) { Put16(b, 4, 9); }},
      {"image beyond the end", [](auto& b) { Put32(b, 18, 0xFFFFFFF0); }},
      {"image size beyond the end", [](auto& b) { Put32(b, 14, 0xFFFFFFFF); }},
      {"the directory names another size", [](auto& b) { b[6] = 3; }},
      {"stored as PNG", [](auto& b) { Put32(b, kImage, 0x474E5089); }},
      {"header too short", [](auto& b) { Put32(b, kImage, 12); }},
      {"width 0", [](auto& b) { Put32(b, kImage + 4, 0); }},
      {"width above 256", [](auto& b) { Put32(b, kImage + 4, 300); }},
      {"odd doubled height", [](auto& b) { Put32(b, kImage + 8, 3); }},
      {"negative height", [](auto& b) { Put32(b, kImage + 8, 0xFFFFFFFC); }},
      {"16 bits per pixel", [](auto& b) { Put16(b, kImage + 14, 16); }},
      {"compressed", [](auto& b) { Put32(b, kImage + 16, 2); }},
      {"more colours than the bits hold", [](auto& b) { Put32(b, kImage + 32, 17); }},
      {"rows beyond the image", [](auto& b) { Put32(b, 14, kImageSize - 1); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    c.spoil(b);
    EXPECT_FALSE(ReadIconFile(b).has_value()) << c.what;
  }
}

}  // namespace
}  // namespace platform
