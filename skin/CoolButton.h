#pragma once

#include <memory>
#include <vector>

#include "platform/components/Bitmap.h"
#include "platform/components/Colors.h"
#include "platform/components/Controls.h"
#include "skin/ButtonGlyph.h"
#include "skin/GlyphCache.h"
#include "skin/GlyphLayout.h"

namespace skin {

// A windowless picture button: paints one image of its glyph strip (through the image's mask)
// and its caption over whatever lies beneath it, and nothing else. It has four looks, notices
// whether the pointer is over an opaque pixel of its strip, can latch down as a member of a
// group of buttons on the same parent (GroupIndex not 0), and reports presses, releases and
// clicks through the control's events: OnMouseDown and OnMouseUp before its own handling,
// OnClick after a release inside, OnDblClick on a double click while down. A press whose
// OnMouseDown takes the mouse away (it shows a modal window) ends there: the button keeps the
// look the handler gave it, since the release will never reach it.
//
// Requested repaints (Invalidate) and immediate ones (Repaint) are used where each operation
// says.
class TCoolButton : public platform::TGraphicControl {
 public:
  explicit TCoolButton(platform::TComponent* owner);
  ~TCoolButton() override;

  // The look Paint draws. The application may write it and then repaint the button; writing
  // it repaints nothing by itself.
  TVisualState VisualState = vsUp;

  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool allowAllUp);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int groupIndex);

  bool Down() const { return down_; }
  // Ignored outside a group; a latched button comes up only with AllowAllUp. Going up sets
  // the look up and repaints now; going down releases the group's other button.
  void SetDown(bool down);

  // The strip object itself: a stored strip is read straight into it (its proportions then
  // do not change NumGlyphs).
  platform::TBitmap* Glyph() { return buttonGlyph_->Strip(); }
  // Copies `glyph` in as the new strip (see TButtonGlyph::AssignStrip) and requests a repaint.
  void SetGlyph(const platform::TBitmap* glyph);

  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout layout);
  int Margin() const { return margin_; }
  // Values below -1 are ignored; -1 means computed.
  void SetMargin(int margin);
  int Spacing() const { return spacing_; }
  // -1 means computed.
  void SetSpacing(int spacing);
  int NumGlyphs() const { return buttonGlyph_->NumGlyphs(); }
  // Values above 4 are taken as 4; 0 leaves the glyph as it is.
  void SetNumGlyphs(int numGlyphs);

  bool Pressing() const { return pressing_; }
  bool MouseOnImage() const { return mouseOnImage_; }
  TButtonGlyph& ButtonGlyph() { return *buttonGlyph_; }

  // Tells the parent's other controls that this button latched (or changed its group or
  // AllowAllUp), so the group's other down button comes up and all share AllowAllUp.
  void NotifyGroup();
  // After a release or an enable change: the pointer may no longer be over the button.
  void RecheckMouse();

  void Loaded() override;
  void WndProc(platform::TMessage& message) override;
  const std::vector<platform::TColor>* GetPalette() override;

 protected:
  void Paint() override;
  void MouseDown(platform::TMouseButton button, platform::TShiftState shift, int x, int y) override;
  void MouseMove(platform::TShiftState shift, int x, int y) override;
  void MouseUp(platform::TMouseButton button, platform::TShiftState shift, int x, int y) override;

 private:
  void GroupNotified(platform::TMessage& message);
  bool IsMnemonic(char key) const;
  void PointerLeft(platform::TMessage& message);
  bool Inside(int x, int y) const { return x >= 0 && x < Width() && y >= 0 && y < Height(); }

  int groupIndex_ = 0;
  std::unique_ptr<TButtonGlyph> buttonGlyph_;
  bool down_ = false;
  bool pressing_ = false;
  bool allowAllUp_ = false;
  TButtonLayout layout_ = blGlyphLeft;
  int spacing_ = 4;
  int margin_ = -1;
  bool mouseOnImage_ = false;
};

}  // namespace skin
