/*
 * Converts between BMP file bytes and PixelBuffer images. Decoding and inspecting share ReadBmp,
 * which proves that the header, palette and pixel rows lie inside the input before it reads them,
 * and gives no result on the first failed check. Encoding writes 8-bit indexed pixels when the
 * palette covers the whole image and 24-bit pixels otherwise. Files store blue first while memory
 * keeps red in the lowest byte, so both directions reorder the channels.
 */
#include "platform/BmpCodec.h"

#include <map>

namespace platform {

namespace {

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  // Subtracting after the first test avoids an overflow in offset + count. With 100 bytes, offset
  // 90 and count 20, the second test compares 20 with 10 and fails. The accessors below do no
  // checking, so a range must pass here first.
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

// Blue 0x10, green 0x20 and red 0x30 give 0x00102030.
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

// Checks the bytes and, into `pixels` when given, decodes them.
std::optional<BmpInfo> ReadBmp(std::span<const uint8_t> bytes, PixelBuffer* pixels) {
  Reader r(bytes);
  constexpr size_t kFileHeader = 14;
  // The 4 extra bytes cover the header size field, which is read before the rest of that header is
  // known to fit.
  if (!r.Has(0, kFileHeader + 4) || r.U8(0) != 'B' || r.U8(1) != 'M') {
    return std::nullopt;
  }
  uint32_t offBits = r.U32(10);
  uint32_t headerSize = r.U32(kFileHeader);
  // The 12-byte header has 16-bit dimensions and no compression or colour count fields, hence the
  // separate offsets below.
  bool core = headerSize == 12;
  if (!core && headerSize < 40) {
    return std::nullopt;
  }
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
  // A negative height marks rows stored top first. The 64-bit type lets even the lowest 32-bit
  // value be negated.
  bool topDown = height < 0;
  if (topDown) {
    height = -height;
  }
  if (planes != 1 || compression != 0 || width <= 0 || height <= 0 || width > kMaxBmpSide ||
      height > kMaxBmpSide || width * height > kMaxBmpPixels) {
    return std::nullopt;
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) {
    return std::nullopt;
  }

  BmpInfo result;
  result.Monochrome = bpp == 1;
  if (bpp <= 8) {
    uint32_t maxColors = 1u << bpp;
    // A count of zero stands for the full palette, such as 16 entries at 4 bits.
    uint32_t count = colorsUsed == 0 ? maxColors : colorsUsed;
    if (count > maxColors) {
      return std::nullopt;
    }
    size_t entry = core ? 3 : 4;
    size_t paletteAt = h + headerSize;
    if (!r.Has(paletteAt, static_cast<uint64_t>(count) * entry)) {
      return std::nullopt;
    }
    for (uint32_t i = 0; i < count; ++i) {
      size_t at = paletteAt + i * entry;
      result.Palette.push_back(static_cast<int32_t>(Bgr(r.U8(at), r.U8(at + 1), r.U8(at + 2))));
    }
  }

  // Rows are padded to whole 4-byte units: 5 pixels at 24 bits are 120 bits, and (120 + 31) / 32 *
  // 4 gives 16 bytes.
  uint64_t stride = (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
  if (offBits < h + headerSize || !r.Has(offBits, stride * static_cast<uint64_t>(height))) {
    return std::nullopt;
  }
  int w = static_cast<int>(width);
  int hgt = static_cast<int>(height);
  result.Width = w;
  result.Height = hgt;
  // Indexed images go on to the loop even without an output buffer, so that inspecting rejects an
  // index beyond the palette just as decoding does.
  if (pixels == nullptr && bpp > 8) {
    return result;  // nothing more to check without a palette
  }
  // Without an output buffer this image stays empty, and Set ignores the writes.
  PixelBuffer decoded = pixels != nullptr ? PixelBuffer(w, hgt) : PixelBuffer();
  for (int row = 0; row < hgt; ++row) {
    size_t at = offBits + static_cast<size_t>(row) * stride;
    int y = topDown ? row : hgt - 1 - row;
    for (int x = 0; x < w; ++x) {
      uint32_t value;
      if (bpp <= 8) {
        size_t bit = static_cast<size_t>(x) * bpp;
        uint8_t byte = r.U8(at + bit / 8);
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12, so the
        // second byte is shifted by 8 - 4 - 4 = 0 and masked with 15, giving its low half.
        uint32_t index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        if (index >= result.Palette.size()) {
          return std::nullopt;
        }
        value = static_cast<uint32_t>(result.Palette[index]);
      } else {
        size_t p = at + static_cast<size_t>(x) * (bpp / 8);
        value = Bgr(r.U8(p), r.U8(p + 1), r.U8(p + 2));
      }
      decoded.Set(x, y, value);
    }
  }
  // Handed over only after every row has decoded, so a failure leaves the caller's buffer
  // untouched.
  if (pixels != nullptr) {
    *pixels = std::move(decoded);
  }
  return result;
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

std::vector<uint8_t> EncodeBmp(const PixelBuffer& pixels, const std::vector<int32_t>& palette) {
  int w = pixels.Width();
  int h = pixels.Height();
  std::map<uint32_t, uint8_t> indexOf;
  bool indexed = !palette.empty() && palette.size() <= 256;
  if (indexed) {
    // Walking backwards lets the lowest index win when a colour repeats: entries 2 and 5 of the
    // same colour end up as 2.
    for (size_t i = palette.size(); i-- > 0;) {
      indexOf[static_cast<uint32_t>(palette[i]) & 0xFFFFFF] = static_cast<uint8_t>(i);
    }
    // One pixel outside the palette clears the flag, which stops both loops and selects 24-bit
    // output.
    for (int y = 0; y < h && indexed; ++y) {
      for (int x = 0; x < w && indexed; ++x) {
        indexed = indexOf.contains(pixels.At(x, y) & 0xFFFFFF);
      }
    }
  }
  uint16_t bpp = indexed ? 8 : 24;
  uint32_t colors = indexed ? static_cast<uint32_t>(palette.size()) : 0;
  uint32_t stride = (static_cast<uint32_t>(w) * bpp + 31) / 32 * 4;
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
  // A positive height declares the bottom row first, which the row loop below must match.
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
    // Pads the row with zeros up to the stride; 5 pixels at 24 bits fill 15 bytes and gain one.
    out.resize(rowStart + stride, 0);
  }
  return out;
}

}  // namespace platform
