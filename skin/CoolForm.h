#pragma once

#include <cstdint>
#include <vector>

#include "platform/components/Classes.h"
#include "platform/components/Controls.h"
#include "platform/components/Image.h"
#include "platform/services/Regions.h"

namespace skin {

class TCoolForm;

// Holds a surface's region mask. The region belongs to the holder until it is set as the
// shape of the surface's window; from then on the window owns it.
class TRegionType : public platform::TPersistent {
 public:
  platform::HRGN Region = nullptr;
  TCoolForm* Surface = nullptr;

 private:
  friend class TCoolForm;
  bool givenToWindow_ = false;
};

// The face of a skinned window: a picture control that fills its window, shows the skin
// picture unscaled at its top-left, takes the border off its window, gives the window the
// outline stored in `Mask2`, and moves the window when the left button is pressed on it.
//
// `Mask2` is the stored value: a 32-bit little-endian byte count, then that many bytes of
// region data (RGNDATA); bytes behind them are ignored. Read it while the window loads
// (ReadBinaryProperty(surface, "Mask2", bytes) after the picture); a value that does not hold a
// valid region makes no region and the window keeps its rectangular shape.
class TCoolForm : public platform::TImage {
 public:
  explicit TCoolForm(platform::TComponent* owner);
  ~TCoolForm() override;

  TRegionType* Mask() const { return mask_; }
  // The surface takes `mask` over: its own holder is freed (with the region, unless the window
  // owns that) and `mask`'s Surface becomes this surface. Null is ignored.
  void SetMask(TRegionType* mask);

  bool Draggable() const { return draggable_; }
  void SetDraggable(bool draggable) { draggable_ = draggable; }

  // The stored position and size: the surface always sits at its parent's top-left corner,
  // whatever `left` and `top` are set to.
  int left() const { return Left(); }
  int top() const { return Top(); }
  int width() const { return Width(); }
  int height() const { return Height(); }
  virtual void Setleft(int value);
  virtual void Settop(int value);
  virtual void Setwidth(int value);
  virtual void Setheight(int value);

  // The bytes read from `Mask2` (its count and region data), kept until the surface goes.
  uint32_t MaskSize() const { return maskSize_; }
  const std::vector<uint8_t>& MaskData() const { return maskData_; }

  // A form parent loses its border; the surface goes to the parent's top-left corner.
  void SetParent(platform::TWinControl* parent) override;
  void DefineProperties(platform::TFiler& filer) override;
  void WndProc(platform::TMessage& message) override;

 protected:
  void MouseDown(platform::TMouseButton button, platform::TShiftState shift, int x, int y) override;
  void PictureChanged(platform::TObject* sender) override;

 private:
  void ReadMask(platform::TStream& stream);
  void WriteMask(platform::TStream& stream);
  // Drops the holder's region, deleting it unless the window already owns it.
  void DropRegion();

  TRegionType* mask_ = nullptr;
  std::vector<uint8_t> maskData_;
  uint32_t maskSize_ = 0;
  bool draggable_ = true;
};

}  // namespace skin
