/*
 * Owns one graphic and passes its changes on. Replacements go through Adopt, which links the new
 * graphic's OnChange to the picture's own and then fires it, so a listener hears of replacements
 * and later edits alike.
 */
#include "platform/components/Picture.h"

#include <memory>

namespace platform {

TPicture::TPicture() = default;

TPicture::~TPicture() {
  if (graphic_) {
    graphic_->OnChange = nullptr;
  }
}

void TPicture::Changed() {
  if (OnChange) {
    OnChange(this);
  }
}

void TPicture::Adopt(std::unique_ptr<TGraphic> graphic) {
  graphic_ = std::move(graphic);
  if (graphic_) {
    graphic_->OnChange = [this](TObject*) { Changed(); };
  }
  Changed();
}

void TPicture::SetGraphic(const TGraphic* graphic) {
  Adopt(graphic != nullptr ? graphic->Clone() : nullptr);
}

TBitmap* TPicture::Bitmap() {
  if (auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get())) {
    return bitmap;
  }
  // Asking for the bitmap can thus discard a graphic of another kind and fire OnChange.
  Adopt(std::make_unique<TBitmap>());
  return static_cast<TBitmap*>(graphic_.get());
}

void TPicture::Assign(const TPicture* source) {
  if (source == this) {
    return;
  }
  SetGraphic(source != nullptr ? source->Graphic() : nullptr);
}

bool TPicture::LoadFromBytes(std::span<const uint8_t> bytes) {
  auto bitmap = std::make_unique<TBitmap>();
  bool ok = bitmap->LoadFromBytes(bytes);
  // Adopted only after loading, so the listener hears one change, whether or not the bytes parsed.
  Adopt(std::move(bitmap));
  return ok;
}

bool TPicture::LoadFromBuiltIn(std::span<const uint8_t> bytes) {
  auto bitmap = std::make_unique<TBitmap>();
  bool ok = bitmap->LoadFromBuiltIn(bytes);
  Adopt(std::move(bitmap));
  return ok;
}

}  // namespace platform
