#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/components/Bitmap.h"
#include "platform/components/Classes.h"
#include "platform/components/Graphic.h"

namespace platform {

// Holds one graphic (or none) and reports its changes.
class TPicture : public TPersistent {
 public:
  TPicture();
  ~TPicture() override;

  TGraphic* Graphic() const { return graphic_.get(); }
  // Takes a copy of `graphic` (null: no graphic); fires OnChange.
  void SetGraphic(const TGraphic* graphic);
  // The picture as a bitmap: without a graphic, or holding another kind, it gets an empty one.
  TBitmap* Bitmap();
  void SetBitmap(const TBitmap* bitmap) { SetGraphic(bitmap); }
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }

  void Assign(const TPicture* source);
  // Reads a stored bitmap; bytes that do not parse give an empty bitmap.
  bool LoadFromBytes(std::span<const uint8_t> bytes);
  // The same for the program's built-in bytes (TBitmap::LoadFromBuiltIn).
  bool LoadFromBuiltIn(std::span<const uint8_t> bytes);

  // Fired when the graphic is replaced or changes itself.
  TNotifyEvent OnChange;

 private:
  void Adopt(std::unique_ptr<TGraphic> graphic);
  void Changed();

  std::unique_ptr<TGraphic> graphic_;
};

}  // namespace platform
