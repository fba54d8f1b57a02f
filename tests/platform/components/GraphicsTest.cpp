/*
 * Checks bitmaps, canvases, pictures, colours and image lists against small pictures built in
 * memory, so that expected pixels can be worked out by hand. Many bitmap tests load BMP bytes, use
 * the bitmap in some way and then look at PixelsDecoded(), because loading leaves the picture in
 * its bytes until something needs it decoded. DecodeBmp gives the reference that lazy reads,
 * parts, copies and drawing are compared with. LoadFromBuiltIn refers to the caller's bytes, so
 * those vectors are static, while LoadFromBytes takes a copy. The image list tests pair a list
 * that refers to bytes with one that stores pixels.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/components/Graphics.h"
#include "platform/components/ImgList.h"
#include "platform/services/BmpCodec.h"
#include "platform/services/FontEngine.h"
#include "tests/support/Bmp8.h"
#include "tests/support/LittleEndian.h"

namespace platform {
namespace {

using test_support::Put16;
using test_support::Put32;

// A 3 x 2 BMP of 8 bits per pixel, written out by hand: palette black, red, green, blue; top
// row indexes 1 2 3, bottom row 0 1 0; rows bottom-up, padded to 4 bytes.
std::vector<uint8_t> EightBitBmp() {
  // Four palette entries of 4 bytes and two padded rows of 4 give 54 + 16 + 8 = 78 bytes, with the
  // pixels starting at offset 70. Tests that patch or cut the result rely on these offsets.
  const int paletteSize = 4 * 4;
  const int rowBytes = 4;
  std::vector<uint8_t> b(14 + 40 + paletteSize + 2 * rowBytes, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, 14 + 40 + paletteSize);
  Put32(b, 14, 40);
  Put32(b, 18, 3);  // width
  Put32(b, 22, 2);  // height: bottom-up
  Put16(b, 26, 1);  // planes
  Put16(b, 28, 8);  // bits per pixel
  Put32(b, 46, 4);  // colours used
  const uint8_t palette[] = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};  // B G R x
  std::copy(std::begin(palette), std::end(palette), b.begin() + 54);
  // The second group of four is the top row, and the last byte of each group is padding, so (2, 0)
  // is index 3, blue, and (1, 1) is index 1, red.
  const uint8_t rows[] = {0, 1, 0, 0, 1, 2, 3, 0};  // bottom row first
  std::copy(std::begin(rows), std::end(rows), b.begin() + 54 + paletteSize);
  return b;
}

TEST(BitmapTest, ReadsAnEightBitBmpWithItsPalette) {
  TBitmap bitmap;
  int changes = 0;
  bitmap.OnChange = [&](TObject*) { ++changes; };
  ASSERT_TRUE(bitmap.LoadFromBytes(EightBitBmp()));
  // A load reports one change, however many properties of the bitmap it replaces.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Height(), 2);
  EXPECT_EQ(bitmap.Palette(), (std::vector<TColor>{clBlack, clRed, clLime, clBlue}));
  EXPECT_EQ(bitmap.Pixel(0, 0), clRed);
  EXPECT_EQ(bitmap.Pixel(1, 0), clLime);
  EXPECT_EQ(bitmap.Pixel(2, 0), clBlue);
  EXPECT_EQ(bitmap.Pixel(1, 1), clRed);
  // Column 3 is the first one outside. Reading there gives clNone instead of the row's padding
  // byte, which would look like index 0, black.
  EXPECT_EQ(bitmap.Pixel(3, 0), clNone);
  EXPECT_EQ(bitmap.TransparentColor(), clBlack);  // bottom-left pixel
  EXPECT_EQ(bitmap.Canvas()->Pixel(2, 0), clBlue);
}

TEST(BitmapTest, TopDownRowsAndTheOwnWriterRoundTrip) {
  std::vector<uint8_t> bytes = EightBitBmp();
  // A negative height marks rows stored top-down. The bytes of the rows stay as they are, so the
  // picture comes out flipped.
  Put32(bytes, 22, static_cast<uint32_t>(-2));
  TBitmap topDown;
  ASSERT_TRUE(topDown.LoadFromBytes(bytes));
  EXPECT_EQ(topDown.Pixel(1, 0), clRed);  // the first stored row is now the top one
  TBitmap again;
  // SaveToBytes writes its own layout, so the round trip compares pixels and palette and not the
  // bytes.
  ASSERT_TRUE(again.LoadFromBytes(topDown.SaveToBytes()));
  EXPECT_EQ(again.Pixels(), topDown.Pixels());
  EXPECT_EQ(again.Palette(), topDown.Palette());
  // The palette holds four colours and RGB(1, 2, 3) is none of them, so saving with palette
  // indexes would lose it.
  topDown.Canvas()->SetPixel(0, 0, RGB(1, 2, 3));  // not in the palette: 24 bits
  ASSERT_TRUE(again.LoadFromBytes(topDown.SaveToBytes()));
  EXPECT_EQ(again.Pixel(0, 0), RGB(1, 2, 3));
}

TEST(BitmapTest, DamagedBytesGiveAnEmptyBitmap) {
  struct Case {
    const char* name;
    // Each case spoils one property of an otherwise valid picture, so a failure points at the
    // check for that property.
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // The cuts follow the layout: 30 bytes end inside the 54 bytes of headers, 60 end inside the
  // palette at 54..69, and 77 lack just the last padding byte. The patched offsets are 10 for the
  // pixel start, 14 for the header size, 18 and 22 for width and height, 26 for planes, 28 for
  // depth, 30 for compression and 46 for the number of colours.
  const Case cases[] = {
      {"no bytes", [](auto& b) { b.clear(); }},
      {"not BM", [](auto& b) { b[0] = 'X'; }},
      {"cut in the header", [](auto& b) { b.resize(30); }},
      {"cut in the palette", [](auto& b) { b.resize(60); }},
      {"cut in the rows", [](auto& b) { b.resize(b.size() - 1); }},
      {"header size 20", [](auto& b) { Put32(b, 14, 20); }},
      {"header beyond the data", [](auto& b) { Put32(b, 14, 4000); }},
      {"width 0", [](auto& b) { Put32(b, 18, 0); }},
      {"negative width", [](auto& b) { Put32(b, 18, static_cast<uint32_t>(-3)); }},
      {"height 0", [](auto& b) { Put32(b, 22, 0); }},
      {"huge",
       [](auto& b) {
         Put32(b, 18, 30000);
         Put32(b, 22, 30000);
       }},
      {"two planes", [](auto& b) { Put16(b, 26, 2); }},
      {"16 bits", [](auto& b) { Put16(b, 28, 16); }},
      {"run-length coded", [](auto& b) { Put32(b, 30, 1); }},
      {"more colours than 8 bits hold", [](auto& b) { Put32(b, 46, 300); }},
      {"index beyond the palette", [](auto& b) { Put32(b, 46, 2); }},
      {"pixels before the headers", [](auto& b) { Put32(b, 10, 20); }},
      {"pixels beyond the data", [](auto& b) { Put32(b, 10, 0xFFFFFFF0u); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = EightBitBmp();
    c.damage(bytes);
    // The bitmap starts as 5 x 5, so Empty() below shows that a failed load clears the old picture
    // and doesn't leave it standing.
    TBitmap bitmap(5, 5);
    int changes = 0;
    bitmap.OnChange = [&](TObject*) { ++changes; };
    // The case with two colours has good headers and fails through its indexes 2 and 3. Indexes
    // are therefore checked at load time, even though decoding waits.
    EXPECT_FALSE(bitmap.LoadFromBytes(bytes)) << c.name;
    EXPECT_TRUE(bitmap.Empty()) << c.name;
    EXPECT_TRUE(bitmap.Palette().empty()) << c.name;
    // A failed load is reported as well, because the old picture is gone.
    EXPECT_EQ(changes, 1) << c.name;
  }
}

// Read bytes wait until the pixels are used; every way of using them sees the picture read.
TEST(BitmapTest, ReadBytesAreDecodedOnFirstUseAndGiveTheSamePicture) {
  const PixelBuffer expected = DecodeBmp(EightBitBmp())->Pixels;
  struct Case {
    const char* name;
    // Each use returns the pixels as seen after it, so that a use which decodes wrongly or
    // disturbs the picture shows up in the comparison.
    std::function<PixelBuffer(TBitmap&)> use;
  };
  const Case cases[] = {
      {"Pixels", [](TBitmap& b) { return b.Pixels(); }},
      {"Pixel",
       [](TBitmap& b) {
         EXPECT_EQ(b.Pixel(2, 0), clBlue);
         return b.Pixels();
       }},
      {"transparent colour",
       [](TBitmap& b) {
         EXPECT_EQ(b.TransparentColor(), clBlack);
         return b.Pixels();
       }},
      {"canvas",
       [](TBitmap& b) {
         EXPECT_EQ(b.Canvas()->Pixel(1, 1), clRed);
         return b.Pixels();
       }},
      {"saved", [](TBitmap& b) { return DecodeBmp(b.SaveToBytes())->Pixels; }},
      {"grown",
       [](TBitmap& b) {
         b.SetSize(4, 2);
         // The added column is white. Shrinking back to 3 x 2 cuts it off again and must leave the
         // original columns unharmed.
         EXPECT_EQ(b.Pixel(3, 1), clWhite);
         b.SetSize(3, 2);
         return b.Pixels();
       }},
      {"drawn",
       [](TBitmap& b) {
         TBitmap target(3, 2);
         target.Canvas()->Draw(0, 0, &b);
         return target.Pixels();
       }},
      {"copied",
       [](TBitmap& b) {
         std::unique_ptr<TGraphic> copy = b.Clone();
         auto& bitmap = static_cast<TBitmap&>(*copy);
         // Cloning passes on the waiting state, so copying a bitmap costs no decoding.
         EXPECT_FALSE(bitmap.PixelsDecoded());
         EXPECT_EQ(bitmap.Width(), 3);
         return bitmap.Pixels();
       }},
  };
  for (const Case& c : cases) {
    TBitmap bitmap;
    {
      std::vector<uint8_t> bytes = EightBitBmp();
      ASSERT_TRUE(bitmap.LoadFromBytes(bytes)) << c.name;
      // Wiping the source before first use would turn a bitmap that merely pointed at it into
      // garbage.
      std::fill(bytes.begin(), bytes.end(), 0);  // the bitmap keeps its own copy
    }
    // Size and emptiness are known from the load, so asking for them below doesn't need the
    // pixels. The check comes first because the use further down may decode.
    EXPECT_FALSE(bitmap.PixelsDecoded()) << c.name;
    EXPECT_EQ(bitmap.Width(), 3) << c.name;
    EXPECT_EQ(bitmap.Height(), 2) << c.name;
    EXPECT_FALSE(bitmap.Empty()) << c.name;
    EXPECT_EQ(c.use(bitmap), expected) << c.name;
  }
  // Replacing the picture before it is used drops the waiting bytes.
  TBitmap replaced;
  ASSERT_TRUE(replaced.LoadFromBytes(EightBitBmp()));
  // If the waiting bytes survived this call, a later read could bring back the 3 x 2 picture over
  // the new 2 x 2 one.
  replaced.SetPixels(PixelBuffer(2, 2, 7));
  EXPECT_TRUE(replaced.PixelsDecoded());
  EXPECT_EQ(replaced.Pixels(), PixelBuffer(2, 2, 7));
  ASSERT_TRUE(replaced.LoadFromBytes(EightBitBmp()));
  // Assigning nullptr empties the bitmap, and that too has to drop the bytes, or Pixels() would
  // decode them.
  replaced.Assign(nullptr);
  EXPECT_TRUE(replaced.Empty());
  EXPECT_TRUE(replaced.Pixels().IsEmpty());
}

TEST(BitmapTest, OnChangeFiresForPictureSizeTransparencyAndDrawing) {
  TBitmap bitmap(4, 4);
  int changes = 0;
  bitmap.OnChange = [&](TObject*) { ++changes; };
  bitmap.SetSize(6, 4);
  bitmap.SetSize(6, 4);  // no change
  bitmap.SetTransparentColor(clRed);
  bitmap.Canvas()->SetPixel(1, 1, clBlue);
  // Setting the brush colour touches no pixel and counts nothing. The five changes are the first
  // SetSize, the transparent colour, SetPixel, FillRect and Assign.
  bitmap.Canvas()->Brush()->SetColor(clLime);
  bitmap.Canvas()->FillRect(Rect(0, 0, 2, 2));
  TBitmap other(2, 2);
  bitmap.Assign(&other);
  EXPECT_EQ(changes, 5);
  EXPECT_EQ(bitmap.Width(), 2);
}

TEST(BitmapTest, TransparentColourIsTheFixedOneElseTheBottomLeftPixel) {
  TBitmap bitmap(3, 3);
  // In a 3 x 3 bitmap (0, 2) is the bottom-left pixel, which the automatic mode reads.
  bitmap.Canvas()->SetPixel(0, 2, clOlive);
  EXPECT_EQ(bitmap.TransparentMode(), tmAuto);
  EXPECT_EQ(bitmap.TransparentColor(), clOlive);
  // Setting a colour also switches the mode to tmFixed. Going back to tmAuto below makes the
  // corner count again, so the answer returns to olive.
  bitmap.SetTransparentColor(clRed);
  EXPECT_EQ(bitmap.TransparentMode(), tmFixed);
  EXPECT_EQ(bitmap.TransparentColor(), clRed);
  TBitmap copy;
  // Assign carries the transparency setting along with the pixels; otherwise the copy would answer
  // with its olive corner.
  copy.Assign(&bitmap);
  EXPECT_EQ(copy.TransparentColor(), clRed);
  bitmap.SetTransparentMode(tmAuto);
  EXPECT_EQ(bitmap.TransparentColor(), clOlive);
  EXPECT_EQ(TBitmap().TransparentColor(), clNone);
  // A one-bit bitmap: white, whatever its corner.
  std::vector<uint8_t> mono(14 + 40 + 8 + 4, 0);
  mono[0] = 'B';
  mono[1] = 'M';
  Put32(mono, 10, 62);
  Put32(mono, 14, 40);
  Put32(mono, 18, 1);
  Put32(mono, 22, 1);
  Put16(mono, 26, 1);
  Put16(mono, 28, 1);
  ASSERT_TRUE(copy.LoadFromBytes(mono));
  EXPECT_TRUE(copy.Monochrome());
  EXPECT_EQ(copy.Pixel(0, 0), clBlack);
  // The copy held a fixed red before this load and its corner is black, yet the answer is white,
  // so neither of them decides here.
  EXPECT_EQ(copy.TransparentColor(), clWhite);
}

TEST(BitmapTest, OnePixelReadFromTheBytesIsTheDecodedOne) {
  std::vector<uint8_t> topDown = EightBitBmp();
  Put32(topDown, 22, static_cast<uint32_t>(-2));
  // Running both row orders checks that the single-pixel reader turns y into a stored row just as
  // the full decoder does.
  for (const std::vector<uint8_t>& bytes : {EightBitBmp(), topDown}) {
    const PixelBuffer pixels = DecodeBmp(bytes)->Pixels;
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(ReadBmpPixel(bytes, x, y), pixels.At(x, y)) << x << "," << y;
      }
    }
    EXPECT_EQ(ReadBmpPixel(bytes, 3, 0), std::nullopt);
    EXPECT_EQ(ReadBmpPixel(bytes, 0, -1), std::nullopt);
  }
  std::vector<uint8_t> damaged = EightBitBmp();
  // The index of (0, 0) sits at offset 74 and is still there in the 77 bytes left. It is refused
  // anyway, because the size is checked for the whole picture and not for the one pixel.
  damaged.resize(damaged.size() - 1);
  EXPECT_EQ(ReadBmpPixel(damaged, 0, 0), std::nullopt);
  std::vector<uint8_t> shortPalette = EightBitBmp();
  Put32(shortPalette, 46, 2);  // the top row's indexes 2 and 3 lie beyond it
  // ReadBmpPixel looks at the index of its own pixel alone: index 1 lies within two colours, while
  // (1, 0) holds index 2 and gives nothing. LoadFromBytes refuses the same bytes as a whole.
  EXPECT_EQ(ReadBmpPixel(shortPalette, 1, 1), static_cast<uint32_t>(clRed));
  EXPECT_EQ(ReadBmpPixel(shortPalette, 1, 0), std::nullopt);

  // The corner colour of read bytes comes from them without decoding the picture.
  TBitmap bitmap;
  ASSERT_TRUE(bitmap.LoadFromBytes(EightBitBmp()));
  EXPECT_EQ(bitmap.TransparentColor(), clBlack);
  EXPECT_FALSE(bitmap.PixelsDecoded());

  // Any pixel of built-in bytes comes from them the same way, and the picture keeps waiting.
  static const std::vector<uint8_t> builtIn = EightBitBmp();
  const PixelBuffer pixels = DecodeBmp(builtIn)->Pixels;
  TBitmap waiting;
  ASSERT_TRUE(waiting.LoadFromBuiltIn(builtIn));
  // The loops run one pixel past each edge, so that the out-of-range answer is checked on all four
  // sides without decoding.
  for (int y = -1; y <= 2; ++y) {
    for (int x = -1; x <= 3; ++x) {
      const TColor expected = pixels.Contains(x, y) ? static_cast<TColor>(pixels.At(x, y)) : clNone;
      EXPECT_EQ(waiting.Pixel(x, y), expected) << x << "," << y;
    }
  }
  EXPECT_FALSE(waiting.PixelsDecoded());
}

// A 6 x 4 picture of 8 bits per pixel, every pixel its own colour but the bottom-left one's
// (palette entry 0), which also shows at (4, 1) and (2, 3).
std::vector<uint8_t> DistinctBmp() {
  std::vector<TColor> palette;
  for (int i = 0; i < 24; ++i) {
    // The steps of 10 and 5 keep the 24 entries distinct and within a byte: the last one is
    // RGB(230, 85, 77).
    palette.push_back(RGB(static_cast<uint8_t>(10 * i), static_cast<uint8_t>(200 - 5 * i), 77));
  }
  return test_support::MakeBmp8(6, 4, palette, [](int x, int y) {
    // Because the corner colour shows up again elsewhere, a mask keyed on it has to clear pixels
    // away from the corner too.
    const bool corner = (x == 0 && y == 3) || (x == 4 && y == 1) || (x == 2 && y == 3);
    return static_cast<uint8_t>(corner ? 0 : 1 + y * 6 + x);
  });
}

// A part of built-in bytes is a picture of its own that waits undecoded as the whole does; a
// part of anything else is a copy of those pixels.
TEST(BitmapTest, APartOfBuiltInBytesWaitsUndecodedAndShowsThatPartOnly) {
  static const std::vector<uint8_t> builtIn = DistinctBmp();
  const PixelBuffer whole = DecodeBmp(builtIn)->Pixels;
  // Cuts the expected picture out of the fully decoded one, independently of the code that reads
  // parts from bytes.
  const auto partOf = [&](const TRect& r) {
    PixelBuffer p(r.Width(), r.Height());
    p.CopyFrom(whole, r, 0, 0, p.BoundsRect());
    return p;
  };
  struct Case {
    const char* name;
    TRect area;
    // The area after clipping to the 6 x 4 strip, in strip coordinates; (4, 2, 9, 9) becomes (4,
    // 2, 6, 4), a 2 x 2 part.
    TRect expected;
  };
  const Case cases[] = {
      {"inner", Rect(1, 1, 4, 3), Rect(1, 1, 4, 3)},
      {"right columns", Rect(4, 0, 6, 4), Rect(4, 0, 6, 4)},
      {"clipped", Rect(4, 2, 9, 9), Rect(4, 2, 6, 4)},
      {"whole", Rect(0, 0, 6, 4), Rect(0, 0, 6, 4)},
  };
  for (const Case& c : cases) {
    TBitmap strip;
    ASSERT_TRUE(strip.LoadFromBuiltIn(builtIn));
    TBitmap part;
    part.SetTransparentColor(clRed);  // its own transparency stays
    int changes = 0;
    // The handler is attached after the transparent colour is set, so the one change counted
    // belongs to AssignPart.
    part.OnChange = [&](TObject*) { ++changes; };
    part.AssignPart(strip, c.area);
    EXPECT_EQ(changes, 1) << c.name;
    EXPECT_FALSE(part.PixelsDecoded()) << c.name;
    EXPECT_EQ(part.Width(), c.expected.Width()) << c.name;
    EXPECT_EQ(part.Height(), c.expected.Height()) << c.name;
    EXPECT_EQ(part.Palette(), strip.Palette()) << c.name;
    EXPECT_EQ(part.TransparentColor(), clRed) << c.name;
    part.SetTransparentMode(tmAuto);
    // In automatic mode the corner is that of the part, not of the strip. For the inner case this
    // is (1, 2) in the strip.
    EXPECT_EQ(part.TransparentColor(),
              static_cast<TColor>(whole.At(c.expected.Left, c.expected.Bottom - 1)))
        << c.name;
    EXPECT_EQ(part.Pixel(1, 0), static_cast<TColor>(whole.At(c.expected.Left + 1, c.expected.Top)))
        << c.name;
    // The inner and clipped cases must treat their own right edge as the limit. For the inner one
    // the strip still has a pixel there, at (4, 1), and it must not show through.
    EXPECT_EQ(part.Pixel(c.expected.Width(), 0), clNone) << c.name;
    EXPECT_EQ(part.Part(Rect(0, 0, 1, 1)), partOf(Bounds(c.expected.Left, c.expected.Top, 1, 1)))
        << c.name;
    std::optional<TBitmap::BuiltInArea> source = part.BuiltInPixels();
    ASSERT_TRUE(source.has_value()) << c.name;
    // Equal data pointers show that the part refers to the original bytes and holds no copy, which
    // is why the bytes must outlive every bitmap made from them.
    EXPECT_EQ(source->Bytes.data(), builtIn.data()) << c.name;
    EXPECT_EQ(source->Area, c.expected) << c.name;
    EXPECT_FALSE(part.PixelsDecoded()) << c.name;
    EXPECT_FALSE(strip.PixelsDecoded()) << c.name;
    // Decoded, it is that part; Dormant lets the pixels go again, and a copy stays the part.
    EXPECT_EQ(part.Pixels(), partOf(c.expected)) << c.name;
    // The pixels were decoded by the line above and are unchanged, so they can be dropped and
    // decoded again later. The copy then has to inherit the area as well as the bytes, or it would
    // show the whole strip.
    part.Dormant();
    EXPECT_FALSE(part.PixelsDecoded()) << c.name;
    TBitmap copy;
    copy.Assign(&part);
    EXPECT_FALSE(copy.PixelsDecoded()) << c.name;
    EXPECT_EQ(copy.Pixels(), partOf(c.expected)) << c.name;
    // A part of a part lies where both offsets put it.
    TBitmap inner;
    // Offsets add up: for the inner case, (1, 1) in the part is (2, 2) in the strip. Each part in
    // the table is at least 2 x 2, so this pixel exists in all of them.
    inner.AssignPart(part, Rect(1, 1, 2, 2));
    ASSERT_TRUE(inner.BuiltInPixels().has_value()) << c.name;
    EXPECT_EQ(inner.BuiltInPixels()->Area, Bounds(c.expected.Left + 1, c.expected.Top + 1, 1, 1))
        << c.name;
    EXPECT_EQ(inner.Pixels(), partOf(Bounds(c.expected.Left + 1, c.expected.Top + 1, 1, 1)))
        << c.name;
  }

  // Read bytes, pixels changed since, or pixels set: the part is a copy of what shows.
  struct Other {
    const char* name;
    std::function<void(TBitmap&)> make;
    // The colour expected at the part's (0, 0), which is (1, 1) in the source. For the drawn-on
    // bitmap it is the new yellow, since the built-in bytes no longer match what shows.
    TColor atOrigin;
  };
  const Other others[] = {
      {"read bytes", [](TBitmap& b) { ASSERT_TRUE(b.LoadFromBytes(DistinctBmp())); },
       static_cast<TColor>(whole.At(1, 1))},
      {"drawn on",
       [](TBitmap& b) {
         ASSERT_TRUE(b.LoadFromBuiltIn(builtIn));
         b.Canvas()->SetPixel(1, 1, clYellow);
       },
       clYellow},
      {"set", [&](TBitmap& b) { b.SetPixels(whole); }, static_cast<TColor>(whole.At(1, 1))},
  };
  for (const Other& o : others) {
    TBitmap source;
    o.make(source);
    TBitmap part;
    part.AssignPart(source, Rect(1, 1, 4, 3));
    // None of these sources can lend its bytes, so the part owns decoded pixels and offers no
    // built-in area.
    EXPECT_TRUE(part.PixelsDecoded()) << o.name;
    EXPECT_FALSE(part.BuiltInPixels().has_value()) << o.name;
    EXPECT_EQ(part.Pixel(0, 0), o.atOrigin) << o.name;
    EXPECT_EQ(part.Width(), 3) << o.name;
  }
  // An area outside the picture gives an empty bitmap.
  TBitmap strip;
  ASSERT_TRUE(strip.LoadFromBuiltIn(builtIn));
  // It starts with a size so that Empty() proves the old picture was replaced. The strip's columns
  // are 0..5, so an area beginning at 6 misses it.
  TBitmap none(2, 2);
  none.AssignPart(strip, Rect(6, 0, 8, 4));
  EXPECT_TRUE(none.Empty());
  EXPECT_FALSE(none.BuiltInPixels().has_value());
}

TEST(BitmapTest, PartsOfAPictureComeFromItsBytesWithoutDecodingTheRest) {
  static const std::vector<uint8_t> builtIn = EightBitBmp();
  const PixelBuffer whole = DecodeBmp(builtIn)->Pixels;
  struct Case {
    const char* name;
    TRect area;
    TRect expected;  // empty: nothing
  };
  const Case cases[] = {
      {"whole", Rect(0, 0, 3, 2), Rect(0, 0, 3, 2)},
      {"inner column", Rect(1, 0, 2, 2), Rect(1, 0, 2, 2)},
      {"clipped", Rect(2, 1, 9, 9), Rect(2, 1, 3, 2)},
      {"outside", Rect(3, 0, 5, 2), TRect{}},
  };
  for (const Case& c : cases) {
    PixelBuffer expected;
    // An area outside leaves the expected buffer empty. DecodeBmpArea answers that case with no
    // value, while Part answers with an empty buffer.
    if (!c.expected.IsEmpty()) {
      expected = PixelBuffer(c.expected.Width(), c.expected.Height());
      expected.CopyFrom(whole, c.expected, 0, 0, expected.BoundsRect());
    }
    std::optional<PixelBuffer> area = DecodeBmpArea(builtIn, c.area);
    EXPECT_EQ(area.has_value(), !c.expected.IsEmpty()) << c.name;
    if (area) {
      EXPECT_EQ(*area, expected) << c.name;
    }
    TBitmap waiting;
    ASSERT_TRUE(waiting.LoadFromBuiltIn(builtIn));
    EXPECT_EQ(waiting.Part(c.area), expected) << c.name;
    EXPECT_FALSE(waiting.PixelsDecoded()) << c.name;
    // The same request to a bitmap with stored pixels must give the same result, clipping
    // included.
    TBitmap decoded;
    decoded.SetPixels(whole);
    EXPECT_EQ(decoded.Part(c.area), expected) << c.name;
  }
  std::vector<uint8_t> damaged = EightBitBmp();
  // Indexes are checked just for the area asked for, so the bottom row, 0 1 0, still decodes with
  // two colours although the picture as a whole would be refused.
  Put32(damaged, 46, 2);  // the top row's indexes lie beyond the palette
  // Only the bottom row's indexes are inside the short palette.
  EXPECT_EQ(DecodeBmpArea(damaged, Rect(0, 1, 3, 2)), DecodeBmpArea(builtIn, Rect(0, 1, 3, 2)));
  EXPECT_EQ(DecodeBmpArea(damaged, Rect(0, 0, 3, 1)), std::nullopt);

  // Drawing a waiting built-in picture decodes what shows and keeps waiting; plain or
  // transparent, it draws what the decoded picture draws.
  for (bool transparent : {false, true}) {
    TBitmap fromBytes;
    ASSERT_TRUE(fromBytes.LoadFromBuiltIn(builtIn));
    TBitmap fromPixels;
    fromPixels.SetPixels(whole);
    fromBytes.SetTransparent(transparent);
    fromPixels.SetTransparent(transparent);
    TBitmap a(5, 4);
    TBitmap b(5, 4);
    a.Canvas()->Draw(1, 1, &fromBytes);
    b.Canvas()->Draw(1, 1, &fromPixels);
    // At (3, 3) on a 5 x 4 canvas two pixels of the picture's top row remain visible; its third
    // column and its second row fall outside.
    a.Canvas()->Draw(3, 3, &fromBytes);  // cut by the canvas's edge
    b.Canvas()->Draw(3, 3, &fromPixels);
    EXPECT_EQ(a.Pixels(), b.Pixels()) << transparent;
    // Comparing with an untouched canvas rules out that both drawings agree because nothing was
    // drawn.
    EXPECT_NE(a.Pixels(), TBitmap(5, 4).Pixels()) << transparent;
    EXPECT_FALSE(fromBytes.PixelsDecoded()) << transparent;
  }
}

// Built-in bytes stand in for the pixels as long as the pixels equal them.
TEST(BitmapTest, BuiltInBytesLetDormantDropThePixelsUntilTheyAreChanged) {
  static const std::vector<uint8_t> builtIn = EightBitBmp();
  const PixelBuffer expected = DecodeBmp(builtIn)->Pixels;
  TBitmap bitmap;
  ASSERT_TRUE(bitmap.LoadFromBuiltIn(builtIn));
  EXPECT_FALSE(bitmap.PixelsDecoded());
  EXPECT_EQ(bitmap.Pixels(), expected);
  bitmap.Dormant();
  EXPECT_FALSE(bitmap.PixelsDecoded());
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Pixels(), expected);
  TBitmap copy;
  // The bitmap has decoded again by now, yet the copy takes over the bytes and waits by itself.
  copy.Assign(&bitmap);
  EXPECT_FALSE(copy.PixelsDecoded());
  EXPECT_EQ(copy.Pixels(), expected);

  struct Change {
    const char* name;
    std::function<void(TBitmap&)> apply;
  };
  // Each change makes the pixels differ from the bytes. The replacement keeps the size 3 x 2, so a
  // test on size alone wouldn't notice it.
  const Change changes[] = {
      {"drawn on", [](TBitmap& b) { b.Canvas()->SetPixel(0, 0, clYellow); }},
      {"resized", [](TBitmap& b) { b.SetSize(4, 2); }},
      {"replaced", [](TBitmap& b) { b.SetPixels(PixelBuffer(3, 2, 5)); }},
  };
  for (const Change& c : changes) {
    TBitmap changed;
    ASSERT_TRUE(changed.LoadFromBuiltIn(builtIn));
    c.apply(changed);
    const PixelBuffer now = changed.Pixels();
    EXPECT_NE(now, expected) << c.name;
    // Dropping the pixels here would bring back the original picture and lose the change.
    changed.Dormant();
    EXPECT_TRUE(changed.PixelsDecoded()) << c.name;
    EXPECT_EQ(changed.Pixels(), now) << c.name;
  }
  // Copied bytes are not kept beside the pixels, so there is nothing to go back to.
  TBitmap loaded;
  ASSERT_TRUE(loaded.LoadFromBytes(builtIn));
  EXPECT_EQ(loaded.Pixels(), expected);
  loaded.Dormant();
  EXPECT_TRUE(loaded.PixelsDecoded());
  EXPECT_EQ(loaded.Pixels(), expected);
}

TEST(BitmapTest, DormantReleasesTheHandleAndKeepsThePixels) {
  TBitmap bitmap;
  ASSERT_TRUE(bitmap.LoadFromBytes(EightBitBmp()));
  EXPECT_FALSE(bitmap.HandleAllocated());
  // Asking for the canvas is what allocates the handle; loading alone doesn't.
  bitmap.Canvas();
  EXPECT_TRUE(bitmap.HandleAllocated());
  bitmap.Dormant();
  EXPECT_FALSE(bitmap.HandleAllocated());
  EXPECT_EQ(bitmap.Pixel(2, 0), clBlue);
}

TEST(CanvasTest, CopyRectCopiesPlainlyAndDrawHonoursTransparency) {
  TBitmap strip;
  ASSERT_TRUE(strip.LoadFromBytes(EightBitBmp()));
  TBitmap part(2, 2);
  part.SetPalette(strip.Palette());
  // Source columns 1 and 2 hold the indexes 2 3 above 1 0, hence lime and blue over red and black.
  part.Canvas()->CopyRect(Rect(0, 0, 2, 2), *strip.Canvas(), Rect(1, 0, 3, 2));
  EXPECT_EQ(part.Pixel(0, 0), clLime);
  EXPECT_EQ(part.Pixel(1, 0), clBlue);
  EXPECT_EQ(part.Pixel(0, 1), clRed);
  EXPECT_EQ(part.Pixel(1, 1), clBlack);

  TBitmap target(4, 3);
  target.Canvas()->Brush()->SetColor(clGray);
  target.Canvas()->FillRect(Rect(0, 0, 4, 3));
  strip.SetTransparent(true);  // black, its bottom-left pixel, is left out
  // The strip's (0, 1) is black and falls on (1, 2), which stays gray. Its red neighbour lands on
  // (2, 2).
  target.Canvas()->Draw(1, 1, &strip);
  EXPECT_EQ(target.Pixel(1, 1), clRed);
  EXPECT_EQ(target.Pixel(1, 2), clGray);
  EXPECT_EQ(target.Pixel(2, 2), clRed);
  EXPECT_EQ(target.Pixel(0, 0), clGray);
}

TEST(CanvasTest, BoxFontMeasuresBoundsAndBreaksOnlyAtLineBreaks) {
  // With no current font engine, text is measured and drawn with the box font, whose sizes can be
  // calculated without any font installed.
  FontEngine::SetCurrent(nullptr);
  TBitmap bitmap(60, 40);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Font()->SetHeight(-11);  // 6 pixels a character, 13 a line
  EXPECT_EQ(canvas->TextExtent("abc"), (TSize{18, 13}));
  // "\r\n" counts as one break, which gives three lines of 13, so 39. The width is that of the
  // longest line, "cdef", 4 x 6 = 24.
  EXPECT_EQ(canvas->TextExtent("ab\r\ncdef\nx"), (TSize{24, 39}));
  TRect r{5, 5, 10, 5};  // narrower than the text: no wrapping
  // The result is the text height, and the rectangle grows to fit: 11 characters take 66 pixels,
  // so the right edge moves from 5 to 71 and the bottom from 5 to 18.
  EXPECT_EQ(canvas->DrawText("a long line", r, DT_CALCRECT), 13);
  EXPECT_EQ(r, (TRect{5, 5, 71, 18}));
  TRect empty{5, 5, 50, 50};
  // Empty text has no height at all, not one line's, and the rectangle shrinks to its top-left
  // point.
  EXPECT_EQ(canvas->DrawText("", empty, DT_CALCRECT), 0);
  EXPECT_EQ(empty, (TRect{5, 5, 5, 5}));
}

TEST(CanvasTest, DrawTextCentredOrFromTheTopLeftWithoutBackground) {
  TBitmap bitmap(40, 30);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(Rect(0, 0, 40, 30));
  canvas->Brush()->SetStyle(bsClear);
  canvas->Font()->SetColor(clRed);
  TRect all{0, 0, 40, 30};
  // The left edge is (40 - 12) / 2 = 14. The top is (30 - 13) / 2, rounded down to 8, which puts
  // the first painted row at 10.
  canvas->DrawText("ab", all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // 12 x 13 centred: x 14..25, y 8..20; box glyphs from row 2 of the line.
  EXPECT_EQ(bitmap.Pixel(14, 10), clRed);
  EXPECT_EQ(bitmap.Pixel(13, 10), clWhite);
  EXPECT_EQ(bitmap.Pixel(25, 10), clWhite);  // a glyph is one pixel narrower than its cell
  EXPECT_EQ(bitmap.Pixel(24, 19), clRed);
  EXPECT_EQ(bitmap.Pixel(14, 9), clWhite);
  canvas->Font()->SetColor(clBlue);
  TRect corner{1, 1, 40, 30};
  // Without flags the text starts in the corner and the break is honoured: the lines begin at rows
  // 1 and 14, and their glyphs at rows 3 and 16.
  canvas->DrawText("x\ny", corner, 0);
  EXPECT_EQ(bitmap.Pixel(1, 3), clBlue);
  EXPECT_EQ(bitmap.Pixel(1, 16), clBlue);
  EXPECT_EQ(bitmap.Pixel(1, 14), clWhite);
}

TEST(CanvasTest, TextRectClipsToItsRectangleAndFillsItWithTheBrush) {
  TBitmap bitmap(40, 20);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Brush()->SetColor(clYellow);
  canvas->Font()->SetColor(clRed);
  // Glyphs cover x 0..4 and 6..10. Column 5 between them shows the brush, and the rectangle ends
  // the second glyph after column 7, leaving column 8 in the bitmap's initial white.
  canvas->TextRect(Rect(0, 0, 8, 20), 0, 0, "abc");  // only the first glyph fits
  EXPECT_EQ(bitmap.Pixel(0, 5), clRed);
  EXPECT_EQ(bitmap.Pixel(5, 5), clYellow);
  EXPECT_EQ(bitmap.Pixel(7, 5), clRed);  // the second glyph, cut at the rectangle
  EXPECT_EQ(bitmap.Pixel(8, 5), clWhite);
}

TEST(PictureTest, BitmapAccessReplacesOtherGraphicsAndChangesAreReported) {
  // A minimal graphic that isn't a TBitmap. Its width of 1 shows that the picture passes the
  // question on to whatever graphic it holds.
  class TOther : public TGraphic {
   public:
    int Width() const override { return 1; }
    int Height() const override { return 1; }
    bool Empty() const override { return false; }
    void Draw(TCanvas&, const TRect&) override {}
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TOther>(); }
  };
  TPicture picture;
  int changes = 0;
  picture.OnChange = [&](TObject*) { ++changes; };
  TOther other;
  picture.SetGraphic(&other);
  EXPECT_EQ(picture.Width(), 1);
  // Asking for a bitmap while another kind of graphic is held puts an empty bitmap in its place.
  // That counts as the second change, after SetGraphic.
  TBitmap* bitmap = picture.Bitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_TRUE(bitmap->Empty());
  EXPECT_EQ(changes, 2);
  // A change made directly on the inner bitmap reaches the picture's own OnChange.
  bitmap->SetSize(3, 3);
  EXPECT_EQ(changes, 3);
  // Once a bitmap is held, asking again returns the same object and doesn't replace it.
  EXPECT_EQ(picture.Bitmap(), bitmap);
  EXPECT_FALSE(picture.LoadFromBytes({}));
  EXPECT_TRUE(picture.Bitmap()->Empty());
  EXPECT_TRUE(picture.LoadFromBytes(EightBitBmp()));
  EXPECT_EQ(picture.Width(), 3);
}

TEST(ColorTest, SystemAndPaletteColoursResolveToPlainOnes) {
  EXPECT_EQ(ColorToRGB(clBtnShadow), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(ColorToRGB(clBtnHighlight), clWhite);
  // The low byte of a system colour constant is its system index, which ColorToRGB looks up; 16 is
  // COLOR_BTNSHADOW.
  EXPECT_EQ(clBtnHighlight & 0xFF, 20);
  EXPECT_EQ(clBtnShadow & 0xFF, 16);
  // PALETTERGB sets the top byte to 2 above the colour, whose bytes run blue, green, red from high
  // to low; 239 is 0xEF. ColorToRGB strips that top byte again.
  EXPECT_EQ(PALETTERGB(239, 239, 0), 0x0200EFEF);
  EXPECT_EQ(ColorToRGB(PALETTERGB(239, 239, 0)), RGB(239, 239, 0));
  EXPECT_EQ(RGB(0, 255, 0), 0x00FF00);
}

// Image lists: fixed size, key-colour masks, drawing through the mask.
TEST(ImageListTest, MasksFromAKeyColourAndDrawingThroughThem) {
  TImageList list(2, 2);
  // Adding without an image still creates a slot and returns its index, so slots can be reserved
  // first and filled by ReplaceMasked.
  EXPECT_EQ(list.Add(nullptr, nullptr), 0);
  EXPECT_EQ(list.Add(nullptr, nullptr), 1);
  EXPECT_EQ(list.Count(), 2);

  TBitmap image(2, 2);
  image.Canvas()->SetPixel(0, 0, clRed);
  image.Canvas()->SetPixel(1, 0, clOlive);
  image.Canvas()->SetPixel(0, 1, clOlive);  // the bottom-left: the automatic key
  image.Canvas()->SetPixel(1, 1, clLime);
  // Slot 1 takes the corner's olive as its key and slot 0 uses lime, so the same image loses
  // different pixels in each slot.
  list.ReplaceMasked(1, image, clDefault);
  list.ReplaceMasked(0, image, clLime);

  TBitmap target(4, 2);
  target.Canvas()->Brush()->SetColor(clBlue);
  target.Canvas()->FillRect(Rect(0, 0, 4, 2));
  list.Draw(target.Canvas(), 0, 0, 1);
  // Slot 0 is drawn from x = 2, so its olive pixel (1, 0) lands on (3, 0) and is kept, while the
  // lime key at (3, 1) leaves the blue.
  list.Draw(target.Canvas(), 2, 0, 0);
  EXPECT_EQ(target.Pixel(0, 0), clRed);
  EXPECT_EQ(target.Pixel(1, 0), clBlue);  // key pixels leave the canvas as it was
  EXPECT_EQ(target.Pixel(0, 1), clBlue);
  EXPECT_EQ(target.Pixel(1, 1), clLime);
  EXPECT_EQ(target.Pixel(3, 0), clOlive);
  EXPECT_EQ(target.Pixel(3, 1), clBlue);

  // A blank image draws nothing; a larger image gives its top-left part.
  int blank = list.Add(nullptr, nullptr);
  list.Draw(target.Canvas(), 0, 0, blank);
  EXPECT_EQ(target.Pixel(0, 0), clRed);
  EXPECT_FALSE(list.HoldsPixels(blank));  // nothing to hold until an image replaces it
  EXPECT_EQ(list.Image(blank), PixelBuffer(2, 2));
  // In a mask 0 means the pixel is left out and 1 means it is drawn, so the blank image has no
  // effect on the canvas.
  EXPECT_EQ(list.Mask(blank), (std::vector<uint8_t>{0, 0, 0, 0}));
  TBitmap big(5, 5);
  big.Canvas()->SetPixel(1, 1, clFuchsia);
  big.Canvas()->SetPixel(0, 4, clYellow);  // its key, outside the list's size
  // The key comes from the full 5 x 5 image before it is cut to 2 x 2. Taken after the cut, it
  // would be the white at (0, 1) and most of the mask would be 0.
  list.ReplaceMasked(blank, big, clDefault);
  EXPECT_EQ(list.Image(blank).At(1, 1), static_cast<uint32_t>(clFuchsia));
  EXPECT_EQ(list.Mask(blank), (std::vector<uint8_t>{1, 1, 1, 1}));
  // The list has three images by now, so index 7 and index -1 both lie outside and throw.
  EXPECT_THROW(list.Draw(target.Canvas(), 0, 0, 7), std::out_of_range);
  EXPECT_THROW(list.ReplaceMasked(-1, image, clDefault), std::out_of_range);
}

// An image whose pixels are built-in bytes is kept as a reference to them: it shows, masks and
// draws exactly as the same pixels stored would, at the list's size.
TEST(ImageListTest, AnImageOfBuiltInBytesHoldsNoPixelsAndDrawsAsItsPixelsWould) {
  static const std::vector<uint8_t> builtIn = DistinctBmp();
  TBitmap strip;
  ASSERT_TRUE(strip.LoadFromBuiltIn(builtIn));
  struct Case {
    const char* name;
    int listW, listH;
    TRect area;  // of the strip
    TColor key;
  };
  // Reading this colour, like the Part and Pixel calls below, must leave the strip waiting, as the
  // checks at the end of the loop confirm.
  const TColor corner = strip.Pixel(0, 3);
  // In the 3 x 3 part the key shows twice, at its corner and at (2, 0), which is (4, 1) in the
  // strip. The last case leaves two columns and two rows of the 5 x 5 slot without any source
  // pixel.
  const Case cases[] = {
      {"whole, its own corner as key", 6, 4, Rect(0, 0, 6, 4), clDefault},
      {"whole, a fixed key", 6, 4, Rect(0, 0, 6, 4), strip.Pixel(3, 1)},
      {"a part, its own corner as key", 3, 3, Rect(2, 1, 5, 4), clDefault},
      {"larger than the list: its top-left", 2, 2, Rect(1, 0, 6, 4), corner},
      {"smaller than the list: the rest blank", 5, 5, Rect(3, 1, 6, 4), clDefault},
  };
  for (const Case& c : cases) {
    TBitmap reference;
    reference.AssignPart(strip, c.area);
    TBitmap stored;
    stored.SetPixels(strip.Part(c.area));
    TImageList fromBytes(c.listW, c.listH);
    TImageList fromPixels(c.listW, c.listH);
    // Both lists are new, so the first image gets the same index in each and one slot number
    // serves for both.
    const int slot = fromBytes.AddMasked(reference, c.key);
    fromPixels.AddMasked(stored, c.key);
    EXPECT_FALSE(fromBytes.HoldsPixels(slot)) << c.name;
    EXPECT_TRUE(fromPixels.HoldsPixels(slot)) << c.name;
    EXPECT_EQ(fromBytes.Image(slot), fromPixels.Image(slot)) << c.name;
    EXPECT_EQ(fromBytes.Mask(slot), fromPixels.Mask(slot)) << c.name;
    // Drawn over a background, and cut by the canvas's edge.
    for (TPoint at : {TPoint{1, 1}, TPoint{-1, 4}}) {
      TBitmap a(7, 7);
      TBitmap b(7, 7);
      fromBytes.Draw(a.Canvas(), at.X, at.Y, slot);
      fromPixels.Draw(b.Canvas(), at.X, at.Y, slot);
      EXPECT_EQ(a.Pixels(), b.Pixels()) << c.name;
      EXPECT_NE(a.Pixels(), TBitmap(7, 7).Pixels()) << c.name;
    }
    EXPECT_FALSE(strip.PixelsDecoded()) << c.name;
    EXPECT_FALSE(reference.PixelsDecoded()) << c.name;
  }
  // The reference does not depend on the bitmap it came from.
  TImageList list(3, 3);
  {
    TBitmap part;
    part.AssignPart(strip, Rect(2, 1, 5, 4));
    list.AddMasked(part, clDefault);
  }
  TBitmap target(3, 3);
  list.Draw(target.Canvas(), 0, 0, 0);
  EXPECT_EQ(target.Pixel(0, 0), strip.Pixel(2, 1));
  EXPECT_EQ(target.Pixel(0, 2), clWhite);  // the part's own corner colour is its key
}

}  // namespace
}  // namespace platform
