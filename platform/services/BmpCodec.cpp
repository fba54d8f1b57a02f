/*
 * Turns BMP bytes into pixels and back. Every read first goes through ReadLayout, which checks the
 * header, palette and row extent and yields a Layout; after that, RowStart and Sample can index
 * the bytes without further range checks. Full decoding, inspection and area decoding share
 * ReadArea, which either stores colours or only checks palette indexes. Encoding picks 8 or 24
 * bits per pixel from the palette and the colours in use.
 */
#include "platform/services/BmpCodec.h"

#include <map>

namespace platform {

namespace {

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  // Subtracting only after the offset is known to fit avoids the wraparound that offset + count
  // could suffer. With 100 bytes, offset 90 allows a count of 10 but not 11. The accessors below
  // do no such check, so callers must ask here first.
  bool Has(uint64_t offset, uint64_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  uint8_t U8(size_t offset) const { return bytes_[offset]; }
  uint16_t U16(size_t offset) const {
    return static_cast<uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
  }
  uint32_t U32(size_t offset) const {
    return static_cast<uint32_t>(bytes_[offset]) |
           (static_cast<uint32_t>(bytes_[offset + 1]) << 8) |
           (static_cast<uint32_t>(bytes_[offset + 2]) << 16) |
           (static_cast<uint32_t>(bytes_[offset + 3]) << 24);
  }
  int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }

 private:
  std::span<const uint8_t> bytes_;
};

// The file stores blue first, while a colour keeps red in its low byte: blue 0x10, green 0x20, red
// 0x30 become 0x102030.
uint32_t Bgr(uint8_t b, uint8_t g, uint8_t r) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
         (static_cast<uint32_t>(b) << 16);
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
}

// Where a BMP's rows are and how its pixels are coded, once the header and palette are
// checked.
struct Layout {
  // Width and height are positive here, whichever way the rows run.
  BmpInfo Info;
  size_t OffBits = 0;
  // Bytes from one stored row to the next, padding included.
  uint64_t Stride = 0;
  uint16_t Bpp = 0;
  bool TopDown = false;
};

std::optional<Layout> ReadLayout(const Reader& r) {
  constexpr size_t kFileHeader = 14;
  // These 18 bytes cover the signature, the pixel offset at 10 and the header size at 14, the
  // fields needed before the header's length is known.
  if (!r.Has(0, kFileHeader + 4) || r.U8(0) != 'B' || r.U8(1) != 'M') {
    return std::nullopt;
  }
  uint32_t offBits = r.U32(10);
  uint32_t headerSize = r.U32(kFileHeader);
  // The 12-byte core header has 16-bit sizes, no compression or colour count, and 3-byte palette
  // entries, so each field below is read in one of two ways.
  bool core = headerSize == 12;
  if (!core && headerSize < 40) {
    return std::nullopt;
  }
  // With the size at least 40 or exactly 12, this one check covers every fixed field read below.
  if (!r.Has(kFileHeader, headerSize)) {
    return std::nullopt;
  }
  const size_t h = kFileHeader;
  int64_t width = core ? r.U16(h + 4) : r.I32(h + 4);
  int64_t height = core ? r.U16(h + 6) : r.I32(h + 8);
  uint16_t planes = core ? r.U16(h + 8) : r.U16(h + 12);
  uint16_t bpp = core ? r.U16(h + 10) : r.U16(h + 14);
  uint32_t compression = core ? 0 : r.U32(h + 16);
  uint32_t colorsUsed = core ? 0 : r.U32(h + 32);
  bool topDown = height < 0;
  if (topDown) {
    // Held in 64 bits, so even the lowest 32-bit height can be negated without overflow.
    height = -height;
  }
  // The sides are limited before they are multiplied, which keeps the product small.
  if (planes != 1 || compression != 0 || width <= 0 || height <= 0 || width > kMaxBmpSide ||
      height > kMaxBmpSide || width * height > kMaxBmpPixels) {
    return std::nullopt;
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) {
    return std::nullopt;
  }

  Layout layout;
  layout.Info.Monochrome = bpp == 1;
  if (bpp <= 8) {
    uint32_t maxColors = 1u << bpp;
    // A count of 0 stands for a full palette: 16 entries at 4 bits, 256 at 8.
    uint32_t count = colorsUsed == 0 ? maxColors : colorsUsed;
    if (count > maxColors) {
      return std::nullopt;
    }
    size_t entry = core ? 3 : 4;
    // The palette follows the header at its declared size, so the extra fields of longer headers
    // are skipped.
    size_t paletteAt = h + headerSize;
    if (!r.Has(paletteAt, static_cast<uint64_t>(count) * entry)) {
      return std::nullopt;
    }
    for (uint32_t i = 0; i < count; ++i) {
      size_t at = paletteAt + i * entry;
      layout.Info.Palette.push_back(
          static_cast<int32_t>(Bgr(r.U8(at), r.U8(at + 1), r.U8(at + 2))));
    }
  }

  // Rows are padded to whole 4-byte units. At 24 bits, 5 pixels take 120 bits: (120 + 31) / 32 = 4
  // units, or 16 bytes.
  uint64_t stride = (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
  // Pixel data may not start inside the headers, and all rows must be present in full. Sample
  // relies on this for its unchecked reads.
  if (offBits < h + headerSize || !r.Has(offBits, stride * static_cast<uint64_t>(height))) {
    return std::nullopt;
  }
  layout.Info.Width = static_cast<int>(width);
  layout.Info.Height = static_cast<int>(height);
  layout.OffBits = offBits;
  layout.Stride = stride;
  layout.Bpp = bpp;
  layout.TopDown = topDown;
  return layout;
}

// The colour of pixel x of the stored row starting at `at`; nothing for an index beyond the
// palette.
std::optional<uint32_t> Sample(const Reader& r, const Layout& layout, size_t at, int x) {
  const uint16_t bpp = layout.Bpp;
  if (bpp <= 8) {
    size_t bit = static_cast<size_t>(x) * bpp;
    uint8_t byte = r.U8(at + bit / 8);
    // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit 8 and shifts the
    // second byte right by 4; x = 3 starts at bit 12 and shifts by 0.
    uint32_t index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
    // A palette may be shorter than the bit depth allows, so an index can fit its bits and still
    // name no entry.
    if (index >= layout.Info.Palette.size()) {
      return std::nullopt;
    }
    return static_cast<uint32_t>(layout.Info.Palette[index]);
  }
  // At 32 bits the step is 4 bytes, and the fourth byte of each pixel is ignored.
  size_t p = at + static_cast<size_t>(x) * (bpp / 8);
  return Bgr(r.U8(p), r.U8(p + 1), r.U8(p + 2));
}

size_t RowStart(const Layout& layout, int y) {
  // In a bottom-up picture 10 rows high, y = 0 is stored row 9.
  int row = layout.TopDown ? y : layout.Info.Height - 1 - y;
  return layout.OffBits + static_cast<size_t>(row) * layout.Stride;
}

// Reads the pixels of `part` (inside the picture) into `out` when given, else only checks
// them; false for an index beyond the palette.
bool ReadArea(const Reader& r, const Layout& layout, const TRect& part, PixelBuffer* out) {
  for (int y = part.Top; y < part.Bottom; ++y) {
    const size_t at = RowStart(layout, y);
    for (int x = part.Left; x < part.Right; ++x) {
      std::optional<uint32_t> value = Sample(r, layout, at, x);
      if (!value) {
        return false;
      }
      if (out != nullptr) {
        // Shifted so that the area's top-left corner lands at (0, 0) in the buffer.
        out->Set(x - part.Left, y - part.Top, *value);
      }
    }
  }
  return true;
}

TRect Whole(const Layout& layout) {
  return TRect{0, 0, layout.Info.Width, layout.Info.Height};
}

// Checks the bytes and, into `pixels` when given, decodes them.
std::optional<BmpInfo> ReadBmp(std::span<const uint8_t> bytes, PixelBuffer* pixels) {
  Reader r(bytes);
  std::optional<Layout> layout = ReadLayout(r);
  if (!layout) {
    return std::nullopt;
  }
  // Without the pixels, only an index beyond a short palette can still be wrong: a picture
  // with a full palette is not read any further.
  const bool fullPalette = layout->Bpp > 8 || layout->Info.Palette.size() == 1u << layout->Bpp;
  if (pixels == nullptr && fullPalette) {
    return std::move(layout->Info);
  }
  // Decoding goes to a local buffer, so the caller's pixels are replaced only once every index has
  // proved valid.
  PixelBuffer decoded =
      pixels != nullptr ? PixelBuffer(layout->Info.Width, layout->Info.Height) : PixelBuffer();
  if (!ReadArea(r, *layout, Whole(*layout), pixels != nullptr ? &decoded : nullptr)) {
    return std::nullopt;
  }
  if (pixels != nullptr) {
    *pixels = std::move(decoded);
  }
  return std::move(layout->Info);
}

}  // namespace

std::optional<DecodedBmp> DecodeBmp(std::span<const uint8_t> bytes) {
  DecodedBmp result;
  std::optional<BmpInfo> info = ReadBmp(bytes, &result.Pixels);
  if (!info) {
    return std::nullopt;
  }
  result.Palette = std::move(info->Palette);
  result.Monochrome = info->Monochrome;
  return result;
}

std::optional<BmpInfo> InspectBmp(std::span<const uint8_t> bytes) {
  return ReadBmp(bytes, nullptr);
}

std::optional<PixelBuffer> DecodeBmpArea(std::span<const uint8_t> bytes, const TRect& area) {
  Reader r(bytes);
  std::optional<Layout> layout = ReadLayout(r);
  if (!layout) {
    return std::nullopt;
  }
  // Clipping keeps every coordinate inside the rows that ReadLayout checked; an area wholly
  // outside ends up empty.
  const TRect part = Intersect(area, Whole(*layout));
  if (part.IsEmpty()) {
    return std::nullopt;
  }
  PixelBuffer pixels(part.Width(), part.Height());
  if (!ReadArea(r, *layout, part, &pixels)) {
    return std::nullopt;
  }
  return pixels;
}

std::optional<uint32_t> ReadBmpPixel(std::span<const uint8_t> bytes, int x, int y) {
  // A point outside the picture clips to an empty area and so yields nothing.
  std::optional<PixelBuffer> pixel = DecodeBmpArea(bytes, Bounds(x, y, 1, 1));
  return pixel ? std::optional<uint32_t>(pixel->At(0, 0)) : std::nullopt;
}

std::vector<uint8_t> EncodeBmp(const PixelBuffer& pixels, const std::vector<int32_t>& palette) {
  int w = pixels.Width();
  int h = pixels.Height();
  std::map<uint32_t, uint8_t> indexOf;
  bool indexed = !palette.empty() && palette.size() <= 256;
  if (indexed) {
    // Runs backwards so that the lowest index wins for a repeated colour: with red at 0 and 2, red
    // maps to 0. The top byte is masked off here and in the lookups alike, so it never affects a
    // match.
    for (size_t i = palette.size(); i-- > 0;) {
      indexOf[static_cast<uint32_t>(palette[i]) & 0xFFFFFF] = static_cast<uint8_t>(i);
    }
    for (int y = 0; y < h && indexed; ++y) {
      for (int x = 0; x < w && indexed; ++x) {
        // The first colour missing from the palette clears the flag, which ends both loops and
        // switches the whole picture to 24 bits.
        indexed = indexOf.contains(pixels.At(x, y) & 0xFFFFFF);
      }
    }
  }
  uint16_t bpp = indexed ? 8 : 24;
  uint32_t colors = indexed ? static_cast<uint32_t>(palette.size()) : 0;
  uint32_t stride = (static_cast<uint32_t>(w) * bpp + 31) / 32 * 4;
  // A full palette of 256 entries puts the pixels at 54 + 1024 = 1078.
  uint32_t offBits = 14 + 40 + colors * 4;
  uint32_t imageSize = stride * static_cast<uint32_t>(h);

  std::vector<uint8_t> out;
  out.reserve(offBits + imageSize);
  out.push_back('B');
  out.push_back('M');
  Put32(out, offBits + imageSize);
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(w));
  // A positive height declares bottom-up rows, which the descending loop below must match.
  Put32(out, static_cast<uint32_t>(h));
  Put16(out, 1);
  Put16(out, bpp);
  Put32(out, 0);
  Put32(out, imageSize);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, colors);
  Put32(out, 0);
  for (uint32_t i = 0; i < colors; ++i) {
    uint32_t c = static_cast<uint32_t>(palette[i]);
    out.push_back(static_cast<uint8_t>(c >> 16));
    out.push_back(static_cast<uint8_t>(c >> 8));
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
  }
  for (int y = h - 1; y >= 0; --y) {
    size_t rowStart = out.size();
    for (int x = 0; x < w; ++x) {
      uint32_t c = pixels.At(x, y) & 0xFFFFFF;
      if (indexed) {
        // The scan above found every colour in the map, so this lookup never inserts an entry.
        out.push_back(indexOf[c]);
      } else {
        out.push_back(static_cast<uint8_t>(c >> 16));
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c));
      }
    }
    // Pads the row with zeros to the stride: 5 pixels at 24 bits fill 15 bytes and get 1 more.
    out.resize(rowStart + stride, 0);
  }
  return out;
}

}  // namespace platform
