#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/components/Canvas.h"
#include "platform/components/Classes.h"
#include "platform/components/Colors.h"
#include "platform/components/Font.h"
#include "platform/services/Messages.h"
#include "platform/services/PixelBuffer.h"
#include "platform/services/Regions.h"
#include "platform/services/Types.h"
#include "platform/services/WindowSystem.h"

namespace platform {

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Shift state of a mouse or key event: a set of these flags.
using TShiftState = uint16_t;
constexpr TShiftState ssShift = 0x01;
constexpr TShiftState ssAlt = 0x02;
constexpr TShiftState ssCtrl = 0x04;
constexpr TShiftState ssLeft = 0x08;
constexpr TShiftState ssRight = 0x10;
constexpr TShiftState ssMiddle = 0x20;
constexpr TShiftState ssDouble = 0x40;

// Control style: a set of these flags.
using TControlStyle = uint32_t;
constexpr TControlStyle csAcceptsControls = 0x01;
constexpr TControlStyle csCaptureMouse = 0x02;  // the mouse is captured for it during a press
constexpr TControlStyle csClickEvents = 0x04;   // the platform fires Click and DblClick itself
constexpr TControlStyle csDoubleClicks = 0x08;  // double clicks come as double-click messages
constexpr TControlStyle csOpaque = 0x10;        // the parent draws no background in its rectangle
constexpr TControlStyle csReplicatable = 0x20;

using TCaption = std::string;
using TMouseEvent =
    std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;

class TWinControl;

// A control: a component with a place on a parent, and the messages that reach it.
//
// Messages reach a control through WndProc (Perform calls it directly; mouse messages come
// from the window through its parents, in the control's client coordinates). Overrides handle
// what they need and call the base WndProc for the platform's handling. The base handles:
// - mouse messages: a press captures the mouse when the style has csCaptureMouse and calls
//   MouseDown; a double-click message does the same with ssDouble (and DblClick first with
//   csClickEvents); a release ends the capture, calls Click when the style has csClickEvents
//   and it ends a press inside, then MouseUp. A control without csDoubleClicks gets double
//   clicks as presses.
// - CM_MOUSELEAVE / CM_MOUSEENTER: passed on to the parent with this control in LParam.
// - WM_ERASEBKGND, WM_PAINT, WM_NCPAINT: answered 0 (graphic controls paint on WM_PAINT).
// - every other message: answered 0.
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  // Adds the control on top of the new parent's controls. Null removes it from its parent.
  virtual void SetParent(TWinControl* parent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
  void SetTop(int top) { SetBounds(left_, top, width_, height_); }
  void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
  void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
  // Moves and sizes the control (negative sizes count as 0); an aligned control is then
  // placed again by its parent's alignment.
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  TRect ClientRect() const { return {0, 0, width_, height_}; }
  int ClientWidth() const { return width_; }
  int ClientHeight() const { return height_; }

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);
  bool AutoSize() const { return autoSize_; }
  virtual void SetAutoSize(bool autoSize);

  bool Enabled() const { return enabled_; }
  // A change sends CM_ENABLEDCHANGED to the control.
  virtual void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible, and so are all its parents up to a shown window.
  bool Showing() const;

  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

  // The control's text. A change sends CM_TEXTCHANGED to the control.
  const TCaption& Caption() const { return caption_; }
  void SetCaption(const TCaption& caption);

  TColor Color() const { return color_; }
  void SetColor(TColor color);

  // The control's font; with ParentFont it follows the parent's font. A change sends
  // CM_FONTCHANGED to the control; setting the font clears ParentFont.
  TFont* Font() { return &font_; }
  void SetFont(const TFont& font);
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool parentFont);

  // With ParentShowHint, ShowHint follows the parent's; setting ShowHint clears ParentShowHint.
  bool ShowHint() const;
  void SetShowHint(bool showHint);
  bool ParentShowHint() const { return parentShowHint_; }

  TControlStyle ControlStyle() const { return controlStyle_; }
  void SetControlStyle(TControlStyle style) { controlStyle_ = style; }

  virtual void WndProc(TMessage& message);
  intptr_t Perform(uint32_t msg, uintptr_t wparam, intptr_t lparam);

  // Requested repaint: the control's rectangle is painted at its window's next paint, the
  // controls beneath it first; an opaque control's rectangle gets no parent background.
  virtual void Invalidate();
  // Immediate repaint: the control paints now over what the window shows at its place, then
  // the controls above it paint there, and the window shows the result.
  virtual void Repaint();
  void Refresh() { Repaint(); }
  // Paints what was requested of the control's window now.
  void Update();

  // Screen position of the client area's top-left corner.
  TPoint ClientOrigin() const;
  TPoint ClientToScreen(TPoint point) const;
  TPoint ScreenToClient(TPoint point) const;

  bool MouseCapture() const;
  void SetMouseCapture(bool capture);

  // The palette a control would realise on a palette display; null when it has none.
  virtual const std::vector<TColor>* GetPalette() { return nullptr; }

  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;

 protected:
  // The platform's handling fires the matching event.
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void Click();
  virtual void DblClick();

  // Auto-sizing: a control that can answer with its natural size returns true.
  virtual bool CanAutoSize(int& newWidth, int& newHeight);
  void AdjustSize();
  // Sets the bounds without realigning (alignment uses it).
  void UpdateBounds(int left, int top, int width, int height);
  // Sets Visible without the repaint and notification of SetVisible: a top-level window shows
  // and hides itself.
  void StoreVisible(bool visible) { visible_ = visible; }

 private:
  friend class TWinControl;
  friend class TControlCanvas;
  // The platform's handling of a mouse message; false for any other message.
  bool HandleMouse(TMessage& message);
  void ParentFontChanged();
  void FontChanged();

  TWinControl* parent_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  TAlign align_ = alNone;
  bool autoSize_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  TCursor cursor_ = crDefault;
  TCaption caption_;
  TColor color_ = clBtnFace;
  TFont font_;
  bool parentFont_ = true;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  bool clicked_ = false;
  bool updatingFont_ = false;
  TControlStyle controlStyle_ = csCaptureMouse | csClickEvents | csDoubleClicks;
};

class TControlCanvas;

// A windowless control: it draws on its parent's surface at its place through Canvas, which is
// clipped to its rectangle (and, during a window paint, to the area being painted).
// WM_PAINT runs Paint.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;

  TCanvas* Canvas();
  void WndProc(TMessage& message) override;

 protected:
  virtual void Paint() {}

 private:
  std::unique_ptr<TControlCanvas> canvas_;
};

// A control that holds other controls. The top-level ones (forms) have a native window and a
// back buffer that their controls draw on; others share their window's.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;  // destroys its child controls first

  // Child controls from the bottom of the z-order to the top.
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const { return controls_.at(static_cast<size_t>(index)); }

  // Delivers `message` to each child control, bottom to top, stopping at the first that
  // answers non-zero.
  void Broadcast(TMessage& message);
  // The topmost visible child control containing the client point; disabled controls count
  // only with `allowDisabled`.
  TControl* ControlAtPos(TPoint point, bool allowDisabled, bool allowWinControls = true) const;
  // Places the aligned child controls again.
  void Realign();

  // Requested repaint of a client rectangle: at the next paint the area is painted again from
  // the background up, as if `erase` were always true (opaque children get no background).
  void InvalidateRect(const TRect& rect, bool erase);
  void Invalidate() override;
  void Repaint() override;

  // The window's shape; the control owns the region (null: rectangular). See SetWindowRgn.
  HRGN WindowRegion() const { return region_.get(); }

  // Whether a top-level control holds a back buffer now (not while its window system alone
  // keeps the picture of a window left undrawn a while).
  bool HoldsBackBuffer() const { return !backBuffer_.IsEmpty(); }

  void WndProc(TMessage& message) override;

 protected:
  // Paints the background of `area` (client coordinates, already clipped): WM_ERASEBKGND is
  // sent, whose default fills with Color.
  virtual void PaintBackground(TCanvas& canvas, const TRect& area);
  // The canvas on this control's area of its window (a form's Canvas).
  TCanvas* WindowCanvas();

  // What a top-level control (a form) gives its controls. The native window behind it (0:
  // none yet).
  virtual NativeWindowId NativeWindow() const { return 0; }
  virtual bool IsTopLevel() const { return false; }
  // Called after the shape changed.
  virtual void ShapeChanged() {}
  // Called when an area waits for the next paint, so that the window's paint comes.
  virtual void PaintRequested() {}
  // Paints what waits for the next paint now.
  void PaintInvalid();
  // Shows `area` of the back buffer in the native window, if both exist.
  void PresentArea(const TRect& area);
  // A back buffer already made takes the control's new size.
  void FitBackBuffer();

 private:
  friend class TControl;
  friend class TGraphicControl;
  friend class TControlCanvas;
  friend int SetWindowRgn(TWinControl* window, HRGN region, bool redraw);

  // Delivers a mouse message to the child control that has the capture or lies under it;
  // false when none takes it.
  bool RouteMouse(TMessage& message);
  TWinControl* TopLevel();
  TPoint OffsetInTopLevel() const;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);

  // Painting, in top-level coordinates. PaintTree paints this control's background and its
  // children inside `area`; PaintChild one child.
  void PaintTree(const TRect& area, TPoint offset);
  void PaintChild(TControl* child, const TRect& area, TPoint offset);
  void PaintControlsAbove(TControl* control, const TRect& area, TPoint offset);
  void AddInvalid(const TRect& area);
  // Drawing on the back buffer: presented when the outermost drawing ends.
  void BeginDrawing();
  void EndDrawing();
  void Drawn(const TRect& area);

  std::vector<TControl*> controls_;
  std::unique_ptr<TRegion> region_;
  std::unique_ptr<TControlCanvas> canvas_;
  bool realigning_ = false;

  // Top-level state: the back buffer, the areas waiting for the next paint, the nesting of
  // drawing in progress, the clip of the paint in progress and the area still to present.
  // Made at the first drawing on it (a form that is never drawn on costs no pixels).
  PixelBuffer backBuffer_;
  PixelBuffer* BackBuffer();
  // Where the window system keeps the presented picture itself, the back buffer is let go
  // once the window has not been drawn on for a while (one copy of the picture, not two), and
  // made again from that picture when next used.
  void MakeBackBuffer();
  void WatchForIdle();
  void LetIdleBackBufferGo();
  struct IdleWatch {
    EventLoop* Loop = nullptr;
    TimerId Timer = 0;
    bool Used = false;  // the back buffer was used since the last tick
    ~IdleWatch();
  };
  IdleWatch idleWatch_;
  bool backBufferWithWindow_ = false;  // let go: the window system holds the picture
  std::vector<TRect> invalid_;
  int drawDepth_ = 0;
  std::optional<TRect> paintClip_;
  TRect pendingPresent_;
};

// Sets `region` as the shape of `window` (null: rectangular again): a shown window shows and
// takes the mouse only inside it. Region coordinates count from the client area's top-left.
// The window owns the region afterwards. Returns 1, or 0 for a null window.
int SetWindowRgn(TWinControl* window, HRGN region, bool redraw);

// Told of every control's destruction by whoever keeps pointers to controls beyond their
// parents and the capture (the screen: the control under the pointer), so that it forgets
// them. One at a time; null: none.
class ControlObserver {
 public:
  virtual void ControlGone(TControl* control) = 0;

 protected:
  ~ControlObserver() = default;
};
void SetControlObserver(ControlObserver* observer);

// The control that has the mouse captured, or null.
TControl* GetCaptureControl();
void ReleaseCapture();

// The pointer's screen position.
TPoint GetCursorPos();

// A key that stands for a click on `control` goes the click's own way: PressLikeClick delivers
// a left press at the control's middle, as the mouse would (the capture, MouseDown and its
// events), and ReleaseLikeClick the matching release there (the end of the capture, Click,
// MouseUp). A press is made only where a click could make one now: the control is enabled
// and shown on a shown form, and no mouse press is in progress; it returns whether it made
// one. A release does nothing unless that press is still in progress (a modal window shown
// meanwhile, or the mouse, may have ended it).
bool PressLikeClick(TControl* control);
void ReleaseLikeClick(TControl* control);

}  // namespace platform
