#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/components/Bitmap.h"
#include "platform/components/Canvas.h"
#include "platform/components/Classes.h"
#include "platform/components/Colors.h"

namespace platform {

// Images of one fixed size, each with a mask (1 opaque, 0 transparent).
// Bad indexes raise std::out_of_range.
class TImageList : public TComponent {
 public:
  TImageList(int width, int height);
  explicit TImageList(TComponent* owner);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return static_cast<int>(images_.size()); }

  // Appends an image with its mask (null image: blank, all transparent; null mask: all
  // opaque); the top-left part of the list's size is taken. Returns the new index.
  int Add(const TBitmap* image, const TBitmap* mask);
  // Replaces image `index`, making every pixel of `maskColor` transparent; clDefault takes
  // the image's own bottom-left pixel as the key. An image whose pixels are built-in bytes is
  // kept as a reference to them and decoded each time it is drawn: the list then holds no
  // pixels of its own for it.
  void ReplaceMasked(int index, const TBitmap& image, TColor maskColor);
  int AddMasked(const TBitmap& image, TColor maskColor);
  void Delete(int index);
  void Clear();

  // Draws image `index` with its top-left at (x, y) through its mask: transparent pixels leave
  // the canvas unchanged; no background colour, no blending.
  void Draw(TCanvas* canvas, int x, int y, int index);

  // For tests and inspection: the image and its mask at the list's size (an image kept as a
  // reference decoded now).
  PixelBuffer Image(int index) const { return Resolved(images_.at(Checked(index))).Pixels; }
  std::vector<uint8_t> Mask(int index) const { return Resolved(images_.at(Checked(index))).Mask; }
  // Whether the list keeps pixels of its own for image `index`: not for a blank image, nor for
  // one kept as a reference to built-in bytes.
  bool HoldsPixels(int index) const { return !images_.at(Checked(index)).Pixels.IsEmpty(); }

 private:
  struct Entry {
    // Both empty for a blank image (all transparent).
    PixelBuffer Pixels;
    std::vector<uint8_t> Mask;
    // An image kept as a reference: the built-in BMP bytes, the area of their picture it
    // shows (at most the list's size, from its top-left) and its key colour.
    std::span<const uint8_t> BuiltIn;
    TRect Area;
    uint32_t Key = 0;
  };
  size_t Checked(int index) const;
  Entry MakeEntry(const TBitmap* image) const;
  // The entry with its pixels and mask: itself, or a reference decoded at its area's size
  // with the mask its key gives; with `pad`, at the list's size (a blank one too).
  Entry Resolved(const Entry& entry, bool pad = true) const;

  int width_ = 16;
  int height_ = 16;
  std::vector<Entry> images_;
};

}  // namespace platform
