#pragma once

#include <memory>

#include "platform/components/Classes.h"
#include "platform/components/Controls.h"
#include "platform/components/Picture.h"

namespace platform {

// Shows a picture unscaled at its top-left corner. With AutoSize it takes the picture's size
// when the picture changes.
class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* owner);
  ~TImage() override;

  TPicture* Picture() { return picture_.get(); }
  void SetPicture(const TPicture* picture) { picture_->Assign(picture); }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);

  void SetAutoSize(bool autoSize) override;

 protected:
  void Paint() override;
  bool CanAutoSize(int& newWidth, int& newHeight) override;
  // Bound to the picture's OnChange at construction: sizes (with AutoSize) and repaints. A
  // subclass may bind Picture()->OnChange to its own handling instead.
  virtual void PictureChanged(TObject* sender);

 private:
  std::unique_ptr<TPicture> picture_;
  bool transparent_ = false;
};

}  // namespace platform
