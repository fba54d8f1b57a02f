/*
 * Shows a picture and keeps the control in step with it. A change in the picture or its graphic
 * arrives at PictureChanged, which first passes the control's transparency on, then resizes and
 * repaints.
 */
#include "platform/components/Image.h"

#include <memory>

namespace platform {

TImage::TImage(TComponent* owner) : TGraphicControl(owner), picture_(std::make_unique<TPicture>()) {
  SetControlStyle(ControlStyle() | csReplicatable);
  UpdateBounds(0, 0, 105, 105);
  picture_->OnChange = Bind(this, &TImage::PictureChanged);
}

TImage::~TImage() {
  // The picture is destroyed after this body, so the handler bound to the control is dropped
  // first.
  picture_->OnChange = nullptr;
}

void TImage::SetTransparent(bool transparent) {
  if (transparent == transparent_) {
    return;
  }
  transparent_ = transparent;
  if (TGraphic* graphic = picture_->Graphic()) {
    graphic->SetTransparent(transparent);  // reported through the picture's change
  } else {
    Invalidate();
  }
}

void TImage::SetAutoSize(bool autoSize) {
  TGraphicControl::SetAutoSize(autoSize);
}

bool TImage::CanAutoSize(int& newWidth, int& newHeight) {
  // No graphic measures 0 by 0: there is no size to offer, and the outputs stay untouched.
  if (picture_->Width() <= 0 || picture_->Height() <= 0) {
    return false;
  }
  newWidth = picture_->Width();
  newHeight = picture_->Height();
  return true;
}

void TImage::PictureChanged(TObject* sender) {
  (void)sender;
  // Only turns transparency on: a graphic that is itself transparent stays so while the control's
  // flag is false.
  if (TGraphic* graphic = picture_->Graphic();
      graphic != nullptr && transparent_ && !graphic->Transparent()) {
    graphic->SetTransparent(true);  // fires the change again, which does the rest
    return;
  }
  AdjustSize();
  Invalidate();
}

void TImage::Paint() {
  TGraphic* graphic = picture_->Graphic();
  if (graphic != nullptr) {
    Canvas()->Draw(0, 0, graphic);
  }
}

}  // namespace platform
