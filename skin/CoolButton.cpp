/*
 * Turns mouse, keyboard and group messages into a look and a latched state, and leaves the drawing
 * to a TButtonGlyph. MouseDown starts a press, MouseMove adjusts the look while it lasts, and
 * MouseUp ends it, toggling the latch of a grouped button before calling Click. A change of latch
 * or group settings is broadcast through the parent, and the siblings react in GroupNotified.
 * Paint has the last word on the look: it combines VisualState with the enabled state and
 * mouseOnImage_ before drawing.
 */
#include "skin/CoolButton.h"

#include "platform/components/Forms.h"
#include "platform/services/Messages.h"

namespace skin {

using platform::TMessage;
using platform::TMouseButton;
using platform::TPoint;
using platform::TShiftState;

namespace {

char FoldCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

TCoolButton::TCoolButton(platform::TComponent* owner)
    : TGraphicControl(owner), buttonGlyph_(std::make_unique<TButtonGlyph>()) {
  SetBounds(0, 0, 25, 25);
  SetControlStyle(platform::csCaptureMouse | platform::csDoubleClicks | platform::csOpaque);
  buttonGlyph_->OnGlyphChange = [this](platform::TObject*) { Invalidate(); };
  SetParentFont(true);
  // Four gives each look its own image; SetGlyph may replace the count with one taken from the
  // picture's proportions.
  SetNumGlyphs(4);
}

TCoolButton::~TCoolButton() {
  buttonGlyph_.reset();
}

void TCoolButton::SetAllowAllUp(bool allowAllUp) {
  if (allowAllUp != allowAllUp_) {
    allowAllUp_ = allowAllUp;
    NotifyGroup();
  }
}

void TCoolButton::SetGroupIndex(int groupIndex) {
  if (groupIndex != groupIndex_) {
    groupIndex_ = groupIndex;
    NotifyGroup();
  }
}

void TCoolButton::SetDown(bool down) {
  if (groupIndex_ == 0) {
    down = false;
  }
  if (down == down_) {
    return;
  }
  // This guards a latched button against being raised by a click or by the application. Another
  // member of the group can still raise it, because GroupNotified writes down_ itself.
  if (down_ && !allowAllUp_) {
    return;
  }
  down_ = down;
  if (down) {
    // The press has usually set the look already; the application sets the one it wants.
    if (VisualState == vsUp) {
      Invalidate();
    }
    // The broadcast comes after down_ is set, since the siblings read Down() from the sender to
    // decide whether to come up.
    NotifyGroup();
  } else {
    VisualState = vsUp;
    Repaint();
  }
}

void TCoolButton::SetGlyph(const platform::TBitmap* glyph) {
  buttonGlyph_->AssignStrip(glyph);
  Invalidate();
}

void TCoolButton::SetLayout(TButtonLayout layout) {
  if (layout != layout_) {
    layout_ = layout;
    Invalidate();
  }
}

void TCoolButton::SetMargin(int margin) {
  if (margin != margin_ && margin >= -1) {
    margin_ = margin;
    Invalidate();
  }
}

void TCoolButton::SetSpacing(int spacing) {
  if (spacing != spacing_) {
    spacing_ = spacing;
    Invalidate();
  }
}

void TCoolButton::SetNumGlyphs(int numGlyphs) {
  if (numGlyphs > 4) {
    numGlyphs = 4;
  }
  if (numGlyphs < 0) {
    numGlyphs = 0;
  }
  if (numGlyphs != buttonGlyph_->NumGlyphs()) {
    buttonGlyph_->SetNumGlyphs(static_cast<TNumGlyphs>(numGlyphs));
    Invalidate();
  }
}

void TCoolButton::NotifyGroup() {
  if (groupIndex_ == 0 || Parent() == nullptr) {
    return;
  }
  TMessage message;
  message.Msg = platform::CM_BUTTONPRESSED;
  // Widening through the signed type keeps a negative group index intact: -1 is turned back into
  // -1 by the matching cast in GroupNotified.
  message.WParam = static_cast<uintptr_t>(static_cast<intptr_t>(groupIndex_));
  message.LParam = platform::PointerParam(this);
  Parent()->Broadcast(message);
}

void TCoolButton::GroupNotified(TMessage& message) {
  auto* sender = platform::ParamPointer<TCoolButton>(message.LParam);
  if (static_cast<intptr_t>(message.WParam) != groupIndex_ || sender == this) {
    return;
  }
  if (sender->Down() && down_) {
    // Written directly: no Down rules, no further broadcast.
    down_ = false;
    VisualState = vsUp;
    Invalidate();
  }
  // Taken over even when the sender is not down, and written to the field directly, because
  // SetAllowAllUp would start another broadcast.
  allowAllUp_ = sender->AllowAllUp();
}

void TCoolButton::RecheckMouse() {
  if (!Enabled()) {
    return;
  }
  if (platform::FindDragTarget(platform::GetCursorPos(), true) != this) {
    // PointerLeft acts only while this flag is set, so it is raised first to make sure that the
    // leave message clears it and requests a repaint. If the pointer is still over the button, the
    // flag is cleared until the next MouseMove tests the pixel again.
    mouseOnImage_ = true;
    Perform(platform::CM_MOUSELEAVE, 0, 0);
  } else {
    mouseOnImage_ = false;
  }
}

void TCoolButton::PointerLeft(TMessage& message) {
  TGraphicControl::WndProc(message);
  if (mouseOnImage_ && Enabled() && !pressing_) {
    mouseOnImage_ = false;
    Invalidate();
  }
}

bool TCoolButton::IsMnemonic(char key) const {
  const platform::TCaption& caption = Caption();
  const size_t amp = caption.find('&');
  // "&Open" answers to both 'o' and 'O'. An ampersand at the very end of the caption has no letter
  // behind it and gives no match.
  if (amp == platform::TCaption::npos || amp + 1 >= caption.size()) {
    return false;
  }
  return FoldCase(caption[amp + 1]) == FoldCase(key);
}

void TCoolButton::Loaded() {
  TGraphicControl::Loaded();
  // The first look's image is built before the first paint.
  buttonGlyph_->StateImage(Enabled() ? vsUp : vsDisabled);
}

void TCoolButton::WndProc(TMessage& message) {
  switch (message.Msg) {
    case platform::WM_LBUTTONDBLCLK:
      TGraphicControl::WndProc(message);
      if (down_) {
        DblClick();
      }
      return;
    case platform::CM_ENABLEDCHANGED:
      buttonGlyph_->StateImage(Enabled() ? vsUp : vsDisabled);
      RecheckMouse();
      Repaint();
      return;
    case platform::CM_BUTTONPRESSED:
      GroupNotified(message);
      return;
    case platform::CM_DIALOGCHAR:
      // The range test comes before the cast, which would otherwise cut 0x141 down to 0x41 and
      // take it for 'A'.
      if (Enabled() && message.WParam < 0x100 && IsMnemonic(static_cast<char>(message.WParam))) {
        Click();
        message.Result = 1;
        return;
      }
      break;
    case platform::CM_FONTCHANGED:
    case platform::CM_TEXTCHANGED:
      TGraphicControl::WndProc(message);
      Invalidate();
      return;
    case platform::CM_SYSCOLORCHANGE:
      // Every built image is dropped, but just the current look is rebuilt here; the others follow
      // when they are next drawn.
      buttonGlyph_->ReleaseImages();
      buttonGlyph_->StateImage(VisualState);
      return;
    case platform::CM_MOUSELEAVE:
      PointerLeft(message);
      return;
    case platform::WM_ERASEBKGND:
      message.Result = 0;
      return;
    case platform::WM_NCPAINT:
      Paint();
      message.Result = 0;
      return;
    default:
      break;
  }
  TGraphicControl::WndProc(message);
}

const std::vector<platform::TColor>* TCoolButton::GetPalette() {
  const auto& palette = buttonGlyph_->Strip()->Palette();
  return palette.empty() ? nullptr : &palette;
}

void TCoolButton::Paint() {
  if (!buttonGlyph_) {
    return;
  }
  // Disabled wins over hot, and a pressed look is kept while the pointer is on the image.
  if (!Enabled()) {
    VisualState = vsDisabled;
  } else if (mouseOnImage_ && VisualState != vsDown) {
    VisualState = vsHot;
  }
  platform::TCanvas* canvas = Canvas();
  // The font must be set before Draw, because ComputeLayout measures the caption with the canvas
  // font.
  canvas->Font()->Assign(*Font());
  buttonGlyph_->Draw(*canvas, ClientRect(), Caption(), layout_, margin_, spacing_, VisualState);
}

void TCoolButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  // A handler that put up a modal window (a message box) took the mouse away: this press
  // gets no release, so it ends here and keeps the look the handler gave the button.
  if ((ControlStyle() & platform::csCaptureMouse) != 0 && !MouseCapture()) {
    return;
  }
  if (button == platform::mbLeft && Enabled()) {
    // A latched button keeps its look when pressed again, but pressing_ is still set so that
    // MouseUp can toggle it.
    if (!down_) {
      VisualState = vsDown;
      Invalidate();
    }
    pressing_ = true;
  }
}

void TCoolButton::MouseMove(TShiftState shift, int x, int y) {
  const bool wasOnImage = mouseOnImage_;
  // The pointer's own position, not the message's: it may have moved on since.
  const TPoint screen = platform::GetCursorPos();
  const TPoint client = ScreenToClient(screen);
  platform::TBitmap* strip = buttonGlyph_->Strip();
  // The strip's bottom-left pixel serves as the background colour: a pixel under the pointer that
  // differs from it counts as image. Client coordinates index the strip directly, and this button
  // must also be the control found at that screen position.
  mouseOnImage_ = strip->Pixel(client.X, client.Y) != strip->Pixel(0, strip->Height() - 1) &&
                  client.X < strip->Width() && client.Y < strip->Height() &&
                  platform::FindDragTarget(screen, true) == this;
  TGraphicControl::MouseMove(shift, x, y);
  if (pressing_) {
    if (Inside(x, y)) {
      // An unlatched button looks down inside its bounds and up outside them, while a latched one
      // looks hot in both cases.
      VisualState = down_ ? vsHot : vsDown;
    } else {
      VisualState = down_ ? vsHot : vsUp;
    }
  }
  if (mouseOnImage_ != wasOnImage) {
    Invalidate();
  }
}

void TCoolButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (!pressing_) {
    return;
  }
  // Cleared before the final RecheckMouse, since PointerLeft ignores a leave during a press.
  pressing_ = false;
  const bool inside = Inside(x, y);
  if (groupIndex_ == 0) {
    VisualState = vsUp;
    // Without this, Paint would turn the up look just set into the hot one.
    mouseOnImage_ = false;
    if (inside) {
      Invalidate();
    }
  } else if (inside) {
    // If the group does not allow all buttons up, SetDown refuses to raise a latched button; down_
    // then stays true and the repaint below still happens.
    SetDown(!down_);
    if (down_) {
      Repaint();
    }
  } else {
    if (down_) {
      VisualState = vsHot;
    }
    Repaint();
  }
  if (inside) {
    // Click runs after the latch has settled, so a handler reads the new Down() value. The mouse
    // is rechecked afterwards, which does nothing if the handler disabled the button.
    Click();
  }
  RecheckMouse();
}

}  // namespace skin
