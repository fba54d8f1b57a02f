#include "skin/CoolForm.h"

#include "platform/components/Forms.h"
#include "platform/services/Messages.h"

namespace skin {

using platform::TStream;

TCoolForm::TCoolForm(platform::TComponent* owner) : TImage(owner) {
  SetAlign(platform::alClient);
  mask_ = new TRegionType();
  mask_->Surface = this;
  // Our handling replaces the image's: a new picture neither resizes nor repaints by itself.
  Picture()->OnChange = [this](platform::TObject* sender) { PictureChanged(sender); };
}

TCoolForm::~TCoolForm() {
  Picture()->OnChange = nullptr;
  DropRegion();
  delete mask_;
}

void TCoolForm::SetMask(TRegionType* mask) {
  if (mask == nullptr || mask == mask_) {
    return;
  }
  DropRegion();
  delete mask_;
  mask_ = mask;
  mask_->Surface = this;
}

void TCoolForm::Setleft(int value) {
  (void)value;
  SetLeft(0);
}

void TCoolForm::Settop(int value) {
  (void)value;
  SetTop(0);
}

void TCoolForm::Setwidth(int value) {
  SetWidth(value);
}

void TCoolForm::Setheight(int value) {
  SetHeight(value);
}

void TCoolForm::SetParent(platform::TWinControl* parent) {
  TImage::SetParent(parent);
  if (auto* form = dynamic_cast<platform::TForm*>(parent)) {
    form->SetBorderStyle(platform::bsNone);
  }
  Settop(0);
  Setleft(0);
}

void TCoolForm::DefineProperties(platform::TFiler& filer) {
  TImage::DefineProperties(filer);
  filer.DefineBinaryProperty(
      "Mask2", [this](TStream& stream) { ReadMask(stream); },
      [this](TStream& stream) { WriteMask(stream); }, true);
}

void TCoolForm::ReadMask(TStream& stream) {
  DropRegion();
  maskData_.clear();
  maskSize_ = 0;
  uint32_t count = 0;
  if (!stream.ReadUInt32(count) || count == 0) {
    return;
  }
  // The count is checked against the bytes that are really there before anything is
  // allocated or read on its word: a count beyond them carries no mask. Bytes behind the
  // count's end are not part of the mask and are left unread.
  if (count > stream.Size() - stream.Position()) {
    return;
  }
  maskData_.resize(count);
  if (!stream.ReadExact(maskData_.data(), count)) {
    maskData_.clear();
    return;
  }
  maskSize_ = count;
  mask_->Region = platform::ExtCreateRegion(nullptr, maskSize_, maskData_.data());
  mask_->givenToWindow_ = false;
  if (IsDesigning() || mask_->Region == nullptr || Parent() == nullptr) {
    return;
  }
  if (auto* form = dynamic_cast<platform::TForm*>(Parent())) {
    form->HandleNeeded();
  }
  platform::SetWindowRgn(Parent(), mask_->Region, true);
  mask_->givenToWindow_ = true;
}

void TCoolForm::WriteMask(TStream& stream) {
  if (mask_->Region == nullptr) {
    stream.WriteUInt32(0);
    return;
  }
  const uint32_t size = platform::GetRegionData(mask_->Region, 0, nullptr);
  std::vector<uint8_t> block(size);
  const uint32_t filled = platform::GetRegionData(mask_->Region, size, block.data());
  stream.WriteUInt32(filled);
  stream.Write(block.data(), filled);
}

void TCoolForm::DropRegion() {
  if (mask_->Region != nullptr && !mask_->givenToWindow_) {
    platform::DeleteObject(mask_->Region);
  }
  mask_->Region = nullptr;
  mask_->givenToWindow_ = false;
}

void TCoolForm::PictureChanged(platform::TObject* sender) {
  (void)sender;
  if (Parent() != nullptr) {
    Picture()->Bitmap();  // another kind of graphic gives way to an empty bitmap
  }
  // A region the window already has stays its shape.
  DropRegion();
}

void TCoolForm::MouseDown(platform::TMouseButton button, platform::TShiftState shift, int x,
                          int y) {
  (void)shift;
  (void)x;
  (void)y;
  // Neither case fires OnMouseDown: the surface only moves its window.
  if (button != platform::mbLeft || Parent() == nullptr) {
    return;
  }
  platform::ReleaseCapture();
  platform::SendMessage(Parent(), platform::WM_SYSCOMMAND, platform::SC_DRAGMOVE, 0);
}

void TCoolForm::WndProc(platform::TMessage& message) {
  if (message.Msg == platform::WM_ERASEBKGND) {
    message.Result = 1;
    return;
  }
  TImage::WndProc(message);
}

}  // namespace skin
