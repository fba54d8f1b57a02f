/*
 * Tests the test helpers themselves: shell commands, URI lists, PPM screenshots, little-endian
 * fields, 8-bit BMPs and region bytes. The BMP and region tests build input with one helper, read
 * it back with its counterpart and then shorten it to see it refused. The screenshot and drag
 * tests exercise only the parsing and encoding functions, so they need no display.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/Regions.h"
#include "tests/support/Bmp8.h"
#include "tests/support/Command.h"
#include "tests/support/LittleEndian.h"
#include "tests/support/RegionBytes.h"
#include "tests/support/Screenshot.h"
#include "tests/support/XdndDrop.h"

namespace test_support {
namespace {

using platform::TRect;

TEST(CommandTest, GivesTheExitStatusAndTheStandardOutput) {
  std::string out;
  EXPECT_EQ(RunCommand("printf 'a b\\n'; exit 3", &out), 3);
  EXPECT_EQ(out, "a b\n");
  EXPECT_EQ(RunCommand("kill -9 $$"), -1);  // ended by a signal, not by itself
  EXPECT_TRUE(Succeeds("true"));
  EXPECT_FALSE(Succeeds("false"));
  EXPECT_EQ(CommandOutput("echo one; echo two >&2"), "one\n");
}

TEST(CommandTest, QuotedTextReachesTheCommandAsOneWordUnchanged) {
  // A single quote inside the text is the hard case, because it would end a single-quoted word;
  // the other special characters would be expanded or split by the shell if left bare.
  for (const std::string text : {"", "it's", "a b", "$HOME `x` \"q\" \\ ;|&", "'''"}) {
    EXPECT_EQ(CommandOutput("printf %s " + Quoted(text)), text) << text;
  }
}

TEST(XdndDropTest, FileUrisPercentEncodeAllButUnreservedBytesAndSlashes) {
  // The two bytes of the UTF-8 letter are encoded one by one, and a percent sign already in the
  // name becomes %25, so %1 turns into %251.
  EXPECT_EQ(FileUriList({"/a b/s\xC3\xB6z%1.wav", "/x-y_z.~"}),
            "file:///a%20b/s%C3%B6z%251.wav\r\nfile:///x-y_z.~\r\n");
  EXPECT_EQ(FileUriList({}), "");
}

// Fills the pixel part with 1, 2, 3 and so on, so each colour byte tells its own position and a
// swapped channel shows.
std::string Ppm(const std::string& header, size_t pixelBytes) {
  std::string bytes = header;
  for (size_t i = 0; i < pixelBytes; ++i) {
    bytes.push_back(static_cast<char>(i + 1));
  }
  return bytes;
}

TEST(ScreenshotTest, ReadsAPpmsPixelsAsPlatformColours) {
  const Screenshot shot = ScreenshotFromPpm(Ppm("P6\n2 1\n255\n", 6));
  ASSERT_TRUE(shot.Valid());
  EXPECT_EQ(shot.Width, 2);
  EXPECT_EQ(shot.Height, 1);
  // Red comes first in the file and ends up in the lowest byte: 1, 2, 3 read as 0x030201.
  EXPECT_EQ(shot.At(0, 0), 0x030201u);
  EXPECT_EQ(shot.At(1, 0), 0x060504u);
  EXPECT_EQ(shot.At(2, 0), 0xFFFFFFFFu);  // outside
  EXPECT_EQ(shot.At(0, -1), 0xFFFFFFFFu);
  // Bytes behind the pixels are not read.
  EXPECT_EQ(ScreenshotFromPpm(Ppm("P6 1 1 255 ", 7)).At(0, 0), 0x030201u);
}

TEST(ScreenshotTest, RefusesWhatIsNoWholeEightBitPpm) {
  const std::string cases[] = {
      "",
      Ppm("P5\n2 1\n255\n", 6),                    // grey
      Ppm("P6\n2 1\n255\n", 5),                    // a byte short
      Ppm("P6\n2 1\n65535\n", 12),                 // 16 bits
      Ppm("P6\n0 1\n255\n", 6),                    // no width
      Ppm("P6\n-2 1\n255\n", 6),                   // negative
      Ppm("P6\nx 1\n255\n", 6),                    // no number
      Ppm("P6\n2 1\n255", 0),                      // ends in the header
      Ppm("P6\n99999999999 1\n255\n", 6),          // beyond an int
      Ppm("P6\n2147483647 2147483647\n255\n", 6),  // far more pixels than bytes
  };
  for (const std::string& bytes : cases) {
    EXPECT_FALSE(ScreenshotFromPpm(bytes).Valid()) << bytes.substr(0, 20);
  }
}

TEST(BytesTest, LittleEndianFieldsBothWays) {
  std::vector<uint8_t> b(6, 0);
  Put16(b, 0, 0x1234);
  Put32(b, 2, 0x89ABCDEFu);
  EXPECT_EQ(b, (std::vector<uint8_t>{0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89}));
  EXPECT_EQ(Le16(b, 0), 0x1234);
  EXPECT_EQ(Le32(b, 2), 0x89ABCDEFu);
  EXPECT_THROW(Put32(b, 3, 0), std::out_of_range);  // a fixture's mistake, not a stray write
  std::vector<uint8_t> appended;
  Append16(appended, 0x1234);
  Append32(appended, 0x89ABCDEFu);
  // Comparing with b also shows that the refused write above left its bytes alone.
  EXPECT_EQ(appended, b);
}

TEST(BytesTest, ABuiltBmpReadsBackAndItsDamageIsRefused) {
  const std::vector<platform::TColor> palette{platform::RGB(1, 2, 3), platform::RGB(4, 5, 6)};
  std::vector<uint8_t> file =
      MakeBmp8(3, 2, palette, [](int x, int y) { return static_cast<uint8_t>((x + y) % 2); });
  // File header, info header, 256 palette entries of 4 bytes, and two rows of 3 pixels, each
  // padded to 4 bytes.
  EXPECT_EQ(file.size(), 14u + 40 + 1024 + 2 * 4);
  const auto bmp = ReadBmp8(file);
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->Width, 3);
  EXPECT_EQ(bmp->Height, 2);
  EXPECT_EQ(bmp->Pixels, (std::vector<uint8_t>{0, 1, 0, 1, 0, 1}));  // top row first
  EXPECT_EQ(bmp->Rgb(1, 0), (std::array<uint8_t, 3>{4, 5, 6}));
  EXPECT_EQ(bmp->Palette[2], (std::array<uint8_t, 3>{0, 0, 0}));
  file.pop_back();
  EXPECT_FALSE(ReadBmp8(file));
  EXPECT_FALSE(ReadBmp8(std::vector<uint8_t>(10, 0)));
}

TEST(BytesTest, RegionDataAndMaskValuesReadBackToTheirRectangles) {
  const std::vector<TRect> rects{{5, 0, 35, 10}, {0, 10, 40, 20}};
  const std::vector<uint8_t> data = MakeRgnData(rects);
  const auto region = platform::TRegion::FromRgnData(data);
  ASSERT_TRUE(region);
  EXPECT_EQ(region->Rects(), rects);
  // Offsets 16 to 28 hold left, top, right and bottom. Left 0 and right 40 both come from the
  // second rectangle, so a bound that merely copied the first would fail.
  EXPECT_EQ(Le32(data, 16), 0u);  // the bound
  EXPECT_EQ(Le32(data, 24), 40u);
  EXPECT_EQ(Le32(data, 28), 20u);
  const std::vector<uint8_t> mask = MakeMaskValue(data);
  EXPECT_EQ(Le32(mask, 0), data.size());
  EXPECT_EQ(MaskRects(mask), rects);
  // A value shorter than its header says holds no rectangles to read.
  EXPECT_TRUE(MaskRects(std::span(mask).first(mask.size() - 1)).empty());
  // Twenty bytes are fewer than the 36 that the size field and header take, so the value is
  // refused before its count is looked at.
  EXPECT_TRUE(MaskRects(std::span(mask).first(20)).empty());
}

}  // namespace
}  // namespace test_support
