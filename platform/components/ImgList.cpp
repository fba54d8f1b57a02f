/*
 * Keeps equally sized images with masks and draws them. An entry is blank with empty buffers,
 * holds pixels and a mask at the list's size, or refers to built-in BMP bytes. Add makes the first
 * two kinds and ReplaceMasked the last two, while Resolved decodes references for drawing and
 * inspection.
 */
#include "platform/components/ImgList.h"

#include <algorithm>
#include <stdexcept>

#include "platform/services/BmpCodec.h"

namespace platform {

TImageList::TImageList(int width, int height)
    : TComponent(nullptr), width_(std::max(width, 0)), height_(std::max(height, 0)) {}

TImageList::TImageList(TComponent* owner) : TComponent(owner) {}

size_t TImageList::Checked(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= images_.size()) {
    throw std::out_of_range("image list index out of range");
  }
  return static_cast<size_t>(index);
}

TImageList::Entry TImageList::MakeEntry(const TBitmap* image) const {
  if (image == nullptr) {
    return Entry{};  // blank: nothing to hold until an image replaces it
  }
  Entry entry;
  entry.Pixels = PixelBuffer(width_, height_);
  // Starts all transparent, so what a smaller image leaves uncovered stays so: with a 16 by 16
  // list and a 10 by 12 image, columns 10 to 15 and rows 12 to 15 keep 0.
  entry.Mask.assign(static_cast<size_t>(width_) * height_, 0);
  int w = std::min(width_, image->Width());
  int h = std::min(height_, image->Height());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      entry.Pixels.Set(x, y, image->Pixels().At(x, y));
      entry.Mask[static_cast<size_t>(y) * width_ + x] = 1;
    }
  }
  return entry;
}

int TImageList::Add(const TBitmap* image, const TBitmap* mask) {
  Entry entry = MakeEntry(image);
  if (image != nullptr && mask != nullptr) {
    // A mask bitmap: black is opaque, anything else transparent.
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        size_t i = static_cast<size_t>(y) * width_ + x;
        // Pixels the image did not cover are 0 already, so the mask bitmap can only take opacity
        // away.
        if (entry.Mask[i] != 0 && ColorToRGB(mask->Pixel(x, y)) != clBlack) {
          entry.Mask[i] = 0;
        }
      }
    }
  }
  images_.push_back(std::move(entry));
  return static_cast<int>(images_.size()) - 1;
}

void TImageList::ReplaceMasked(int index, const TBitmap& image, TColor maskColor) {
  size_t i = Checked(index);
  TColor key = maskColor == clDefault ? image.Pixel(0, image.Height() - 1) : maskColor;
  if (std::optional<TBitmap::BuiltInArea> builtIn = image.BuiltInPixels()) {
    Entry entry;
    // Only a span is kept, so the bytes must outlive the entry.
    entry.BuiltIn = builtIn->Bytes;
    entry.Area = Bounds(builtIn->Area.Left, builtIn->Area.Top, std::min(width_, image.Width()),
                        std::min(height_, image.Height()));
    entry.Key = static_cast<uint32_t>(ColorToRGB(key));
    images_[i] = std::move(entry);
    return;
  }
  Entry entry = MakeEntry(&image);
  if (!image.Empty()) {
    auto keyValue = static_cast<uint32_t>(ColorToRGB(key));
    // Splits the flat index into a position: at width 16, p = 35 is x 3, y 2. A list of zero width
    // has an empty mask, so the loop never divides by zero.
    for (size_t p = 0; p < entry.Mask.size(); ++p) {
      int x = static_cast<int>(p % static_cast<size_t>(width_));
      int y = static_cast<int>(p / static_cast<size_t>(width_));
      if (entry.Mask[p] != 0 && entry.Pixels.At(x, y) == keyValue) {
        entry.Mask[p] = 0;
      }
    }
  }
  images_[i] = std::move(entry);
}

int TImageList::AddMasked(const TBitmap& image, TColor maskColor) {
  // The blank entry gives ReplaceMasked a valid index to fill; one past the end would throw.
  int index = Add(nullptr, nullptr);
  ReplaceMasked(index, image, maskColor);
  return index;
}

void TImageList::Delete(int index) {
  // Later images move down by one, so indexes held for them go stale.
  images_.erase(images_.begin() + static_cast<std::ptrdiff_t>(Checked(index)));
}

void TImageList::Clear() {
  images_.clear();
}

TImageList::Entry TImageList::Resolved(const Entry& entry, bool pad) const {
  if (entry.BuiltIn.empty()) {
    // Own pixels already have the list's size; only a blank entry needs buffers made for it, and
    // only when padding is asked for.
    if (!pad || !entry.Pixels.IsEmpty()) {
      return entry;
    }
    Entry blank;
    blank.Pixels = PixelBuffer(width_, height_);
    blank.Mask.assign(static_cast<size_t>(width_) * height_, 0);
    return blank;
  }
  // The bytes were checked when read into the image's bitmap, so this gives its pixels.
  std::optional<PixelBuffer> decoded = DecodeBmpArea(entry.BuiltIn, entry.Area);
  // A failed decode counts as an empty area, which with `pad` comes out fully transparent at the
  // list's size.
  PixelBuffer area = decoded ? std::move(*decoded) : PixelBuffer();
  const int w = pad ? width_ : area.Width();
  const int h = pad ? height_ : area.Height();
  Entry resolved;
  resolved.Mask.assign(static_cast<size_t>(w) * h, 0);
  // The mask is taken from `area` before the unpadded branch below moves it away.
  for (int py = 0; py < std::min(h, area.Height()); ++py) {
    for (int px = 0; px < std::min(w, area.Width()); ++px) {
      // Rows are `w` apart: for an area 10 wide in a list 16 wide, pixel (3, 2) is entry 35 padded
      // and 23 unpadded.
      resolved.Mask[static_cast<size_t>(py) * w + px] = area.At(px, py) != entry.Key ? 1 : 0;
    }
  }
  if (pad) {
    resolved.Pixels = PixelBuffer(w, h);
    resolved.Pixels.CopyFrom(area, area.BoundsRect(), 0, 0, resolved.Pixels.BoundsRect());
  } else {
    resolved.Pixels = std::move(area);
  }
  return resolved;
}

void TImageList::Draw(TCanvas* canvas, int x, int y, int index) {
  // The index is checked before the canvas, so a bad one throws even when the canvas is null.
  const Entry& entry = images_.at(Checked(index));
  if (canvas == nullptr) {
    return;
  }
  if (entry.BuiltIn.empty()) {
    canvas->DrawPixels(x, y, entry.Pixels, &entry.Mask);
    return;
  }
  // Only the image's own area: beyond it the mask leaves the canvas as it is anyway.
  const Entry resolved = Resolved(entry, false);
  canvas->DrawPixels(x, y, resolved.Pixels, &resolved.Mask);
}

}  // namespace platform
