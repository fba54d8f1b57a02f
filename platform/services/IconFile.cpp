/*
 * Picks the largest image of an .ico directory and turns it into RGBA, top row first. ReadIconFile
 * checks the directory and passes the bytes of the chosen image to ReadImage, which wraps the
 * colour part as a BMP file in memory, lets DecodeBmp decode it and then takes the alpha from the
 * mask. Lengths are checked before the fields are read, because Le16 and Le32 do no bounds check
 * of their own.
 */
#include "platform/services/IconFile.h"

#include <algorithm>
#include <vector>

#include "platform/services/BmpCodec.h"

namespace platform {

namespace {

constexpr size_t kDirectorySize = 6;
constexpr size_t kEntrySize = 16;
constexpr size_t kInfoHeaderSize = 40;
constexpr int32_t kMaxIconSide = 256;

uint32_t Le16(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8;
}
uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return Le16(b, at) | Le16(b, at + 2) << 16;
}
void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  }
}

// Bytes of one row of `width` pixels at `bits` per pixel, rows padded to 4 bytes.
size_t RowBytes(int32_t width, uint32_t bits) {
  // Rounds up to whole 32-bit words: 17 pixels at 1 bit give (17 + 31) / 32 * 4 = 4 bytes, 33
  // pixels give 8.
  return (static_cast<size_t>(width) * bits + 31) / 32 * 4;
}

// One image of the directory: a bitmap info header, the palette, the colour rows and the
// mask rows, all bottom-up.
std::optional<IconImage> ReadImage(std::span<const uint8_t> image) {
  if (image.size() < kInfoHeaderSize) {
    return std::nullopt;
  }
  uint32_t headerSize = Le32(image, 0);
  auto width = static_cast<int32_t>(Le32(image, 4));
  auto doubleHeight = static_cast<int32_t>(Le32(image, 8));
  uint32_t bits = Le16(image, 14);
  uint32_t compression = Le32(image, 16);
  uint32_t colours = Le32(image, 32);
  if (headerSize < kInfoHeaderSize || headerSize > image.size() || width <= 0 ||
      width > kMaxIconSide || doubleHeight <= 0 || doubleHeight % 2 != 0 ||
      doubleHeight / 2 > kMaxIconSide || compression != 0 ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
    return std::nullopt;
  }
  int32_t height = doubleHeight / 2;
  // A colour count of 0 means a full palette, 16 entries at 4 bits per pixel. Above 8 bits the
  // count is ignored and no palette is expected.
  size_t paletteEntries = bits <= 8 ? (colours != 0 ? colours : 1u << bits) : 0;
  if (paletteEntries > (size_t{1} << bits)) {
    return std::nullopt;
  }
  // For a 32 x 32 image at 4 bits with a 40-byte header and 16 palette entries: colour rows start
  // at 40 + 64 = 104, mask rows at 104 + 16 * 32 = 616, and the image ends at 616 + 4 * 32 = 744.
  size_t colourRows = headerSize + paletteEntries * 4;
  size_t maskRows = colourRows + RowBytes(width, bits) * static_cast<size_t>(height);
  size_t end = maskRows + RowBytes(width, 1) * static_cast<size_t>(height);
  if (end > image.size()) {
    return std::nullopt;
  }
  // The colour part as a BMP file of the image's own height, for the BMP reader.
  std::vector<uint8_t> bmp(14 + maskRows);
  // The 14 bytes in front form the BMP file header: the signature, the file size at 2 and the
  // offset of the pixels at 10.
  bmp[0] = 'B';
  bmp[1] = 'M';
  PutLe32(bmp, 2, static_cast<uint32_t>(bmp.size()));
  PutLe32(bmp, 10, static_cast<uint32_t>(14 + colourRows));
  std::copy(image.begin(), image.begin() + static_cast<ptrdiff_t>(maskRows), bmp.begin() + 14);
  // The copied info header still holds the doubled height; left so, it would announce twice the
  // rows that were copied.
  PutLe32(bmp, 14 + 8, static_cast<uint32_t>(height));
  std::optional<DecodedBmp> decoded = DecodeBmp(bmp);
  if (!decoded || decoded->Pixels.Width() != width || decoded->Pixels.Height() != height) {
    return std::nullopt;
  }
  IconImage icon;
  icon.Width = width;
  icon.Height = height;
  icon.Rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  size_t maskRow = RowBytes(width, 1);
  for (int32_t y = 0; y < height; ++y) {
    // y counts from the top but the mask is stored bottom-up, so row 0 is the last one stored.
    const uint8_t* mask = image.data() + maskRows + static_cast<size_t>(height - 1 - y) * maskRow;
    for (int32_t x = 0; x < width; ++x) {
      uint32_t colour = decoded->Pixels.At(x, y);
      // The leftmost pixel is the highest bit: x = 10 tests byte 1 with 0x80 >> 2 = 0x20.
      bool transparent = (mask[x / 8] & (0x80 >> (x % 8))) != 0;
      uint8_t* out = &icon.Rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) +
                                 static_cast<size_t>(x)) *
                                4];
      out[0] = static_cast<uint8_t>(colour);
      out[1] = static_cast<uint8_t>(colour >> 8);
      out[2] = static_cast<uint8_t>(colour >> 16);
      out[3] = transparent ? 0 : 255;
    }
  }
  return icon;
}

}  // namespace

std::optional<IconImage> ReadIconFile(std::span<const uint8_t> bytes) {
  if (bytes.size() < kDirectorySize || Le16(bytes, 0) != 0 || Le16(bytes, 2) != 1) {
    return std::nullopt;
  }
  size_t count = Le16(bytes, 4);
  if (count == 0 || kDirectorySize + count * kEntrySize > bytes.size()) {
    return std::nullopt;
  }
  // The largest image; a side byte of 0 stands for 256.
  size_t best = 0;
  // Only the width byte is compared, and on a tie the earlier entry stays.
  int bestSide = -1;
  for (size_t i = 0; i < count; ++i) {
    size_t entry = kDirectorySize + i * kEntrySize;
    int side = bytes[entry] != 0 ? bytes[entry] : 256;
    if (side > bestSide) {
      bestSide = side;
      best = entry;
    }
  }
  int height = bytes[best + 1] != 0 ? bytes[best + 1] : 256;
  uint32_t size = Le32(bytes, best + 8);
  uint32_t offset = Le32(bytes, best + 12);
  // Compared by subtraction, since offset + size could wrap in 32 bits; the first test keeps the
  // subtraction from going below zero.
  if (offset > bytes.size() || size > bytes.size() - offset) {
    return std::nullopt;
  }
  std::optional<IconImage> icon = ReadImage(bytes.subspan(offset, size));
  if (icon && (icon->Width != bestSide || icon->Height != height)) {
    return std::nullopt;  // the directory and the image disagree
  }
  return icon;
}

}  // namespace platform
