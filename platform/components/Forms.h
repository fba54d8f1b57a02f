#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/components/Controls.h"
#include "platform/services/EventLoop.h"
#include "platform/services/WindowSystem.h"

namespace platform {

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition { poDesigned, poDefault, poScreenCenter };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
// A key went down or up on the form's window: `key` as the window seam gives it (Messages.h).
using TKeyEvent = std::function<void(TObject* sender, uint16_t& key, TShiftState shift)>;
// Files were dropped on the form's window: their paths (UTF-8), in the order dropped.
using TDropFilesEvent = std::function<void(TObject* sender, const std::vector<std::string>& paths)>;

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

// A top-level window. Left and Top are the screen position of its client area; Width and
// Height are its client size (a frame, if any, lies outside). Hidden until shown.
//
// Window classes apply their stored layout in their constructor, between BeginLoading and
// EndLoading:
//
//   TForm2::TForm2(TComponent* owner) : TForm(owner) {
//     BeginLoading();
//     SetName("Form2"); SetClientWidth(568); ...              // the form's own settings
//     CoolForm1 = new TCoolForm(this);                          // components in stored order,
//     CoolForm1->SetName("CoolForm1"); CoolForm1->SetParent(this); ...  // each: name, parent,
//     ReadBinaryProperty(*CoolForm1, "Mask2", mask);            // settings in stored order,
//     CoolButton1->OnClick = Bind(this, &TForm2::CoolButton1Click);   // events bound
//     EndLoading();   // Loaded() on every owned component in creation order, then on the
//   }                 // form itself; then OnCreate
//
// Component settings are applied while csLoading is set on the form (IsLoading()).
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  void BeginLoading();
  void EndLoading();

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  // The window this one is shown over and belongs to (a message box's): read when the window
  // is first shown, and forgotten then. Null: none.
  void SetPopupParent(TForm* parent) { popupParent_ = parent; }
  void SetClientWidth(int width) { SetWidth(width); }
  void SetClientHeight(int height) { SetHeight(height); }
  // Applied when the form is first shown: poScreenCenter centres it on the primary display.
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }

  // Draws straight onto the window: each operation shows at once.
  TCanvas* Canvas() { return WindowCanvas(); }

  // Shown, and raised above the app's other windows.
  void SetVisible(bool visible) override;
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }

  // Shows the form and runs a nested loop, which goes on dispatching everything, until
  // ModalResult becomes non-zero (Close sets mrCancel) or the application terminates; the
  // app's other windows take no input meanwhile. The form is hidden again before it returns,
  // also when the loop is left by an exception. Throws std::logic_error for a form that is
  // already visible or modal, and shows nothing then.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }
  bool Modal() const { return modal_; }

  // A modal form gets mrCancel. Otherwise OnClose runs with caHide (the main form: the
  // application then terminates); caNone keeps the form, caHide hides it, caMinimize
  // minimises it, caFree frees it once the current message has been handled.
  void Close();
  // Frees the form once the current message has been handled.
  void Release();

  NativeWindowId Handle() const { return window_; }
  bool HandleAllocated() const { return window_ != 0; }
  // Creates the native window now if it does not exist yet.
  void HandleNeeded();
  // The loop target that receives the window's messages.
  TargetId Target() const { return target_; }

  void SetBounds(int left, int top, int width, int height) override;
  // Handles WM_SYSCOMMAND (SC_MOVE and SC_DRAGMOVE: moves the window with the pointer until
  // the left button is released, in a nested loop that keeps dispatching; SC_CLOSE;
  // SC_MINIMIZE), WM_CLOSE, keys (OnKeyDown, once per press: a held key's repeats are not
  // passed on; OnKeyUp), dropped files (OnDropFiles), and the window's notifications; then
  // TWinControl's handling. While a modal window is above the form, its keys and drops are
  // ignored, as its mouse input is.
  void WndProc(TMessage& message) override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TDropFilesEvent OnDropFiles;

 protected:
  void PaintBackground(TCanvas& canvas, const TRect& area) override;
  NativeWindowId NativeWindow() const override { return window_; }
  bool IsTopLevel() const override { return true; }
  void ShapeChanged() override;
  void PaintRequested() override;

 private:
  friend class TApplication;
  friend class TScreen;
  friend TControl* FindDragTarget(TPoint screenPoint, bool allowDisabled);
  void HandleNative(const Message& message);
  void DragMove();
  void ApplyCursor();
  void ApplyShape();
  TCursor CursorAt(TPoint client);
  std::string NativeTitle() const;
  void ApplyTitle();

  TFormBorderStyle borderStyle_ = bsSizeable;
  TForm* popupParent_ = nullptr;
  TPosition position_ = poDesigned;
  bool positioned_ = false;
  TModalResult modalResult_ = mrNone;
  bool modal_ = false;
  bool releasing_ = false;
  bool minimized_ = false;
  TargetId target_ = 0;
  NativeWindowId window_ = 0;
  TCursor nativeCursor_ = crDefault;
  bool dragging_ = false;
  bool dragSawRelease_ = false;
  bool swallowRelease_ = false;  // the move ended before its button release was delivered
  // Shared with callbacks that may outlive the form (a pending dismissal, a nested loop).
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The application: owns the forms created through it, runs the main loop.
class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  void Initialize() {}
  const std::string& Title() const { return title_; }
  // Borderless windows never show their caption: the window manager shows this title for
  // them.
  void SetTitle(const std::string& title);

  // Creates a form owned by the application; the first form created becomes the main form.
  template <typename Form>
  void CreateForm(Form*& reference) {
    reference = new Form(this);
    if (mainForm_ == nullptr) {
      mainForm_ = reference;
    }
  }
  TForm* MainForm() const { return mainForm_; }

  // Shows the main form and dispatches until the application terminates (closing the main
  // form terminates it). Returns at once without a main form.
  void Run();
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }

  // Minimises the app's shown windows; they come back when the user restores one through the
  // platform (or through Restore).
  void Minimize();
  void Restore();
  bool IsMinimized() const { return minimized_; }

  // The icon of every window of the app.
  void SetIcon(IconSet icons);
  const IconSet& Icon() const;
  SharedIcons SharedIcon() const { return icon_; }

  TargetId Target() const { return target_; }

 private:
  friend class TForm;
  void HandleNative(const Message& message);
  void FormGone(TForm* form);
  // Whether input to `form` is blocked by a modal form above it.
  bool InputBlocked(const TForm* form) const;

  std::vector<TForm*> modalForms_;
  std::string title_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  bool minimized_ = false;
  SharedIcons icon_;
  TargetId target_ = 0;
};

// The display and the app's windows.
class TScreen : public TComponent, public ControlObserver {
 public:
  TScreen();
  ~TScreen() override;

  // Size of the primary display.
  int Width() const;
  int Height() const;

  // While not crDefault, this cursor replaces every window's own.
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

  // The app's forms, the one shown last on top.
  int FormCount() const { return static_cast<int>(forms_.size()); }
  TForm* Forms(int index) const { return forms_.at(static_cast<size_t>(index)); }

  // The control under the pointer, as the pointer-left notification follows it.
  TControl* MouseControl() const { return mouseControl_; }

 private:
  friend class TForm;
  void AddForm(TForm* form);
  void RemoveForm(TForm* form);
  void BringToFront(TForm* form);
  void ControlGone(TControl* control) override;
  // Sends CM_MOUSELEAVE to the previous control under the pointer and CM_MOUSEENTER to the
  // new one when they differ.
  void SetMouseControl(TControl* control);

  TCursor cursor_ = crDefault;
  std::vector<TForm*> forms_;
  TControl* mouseControl_ = nullptr;
};

extern TApplication* Application;
extern TScreen* Screen;

// The deepest visible control at a screen point over the app's windows (their shapes
// respected), topmost window first; disabled controls count only with `allowDisabled`.
// Returns the form itself where it has no control; null outside the app's windows.
TControl* FindDragTarget(TPoint screenPoint, bool allowDisabled);
// The form a control lies on, or null.
TForm* GetParentForm(const TControl* control);
// Delivers a message straight to a control's window procedure.
intptr_t SendMessage(TControl* control, uint32_t msg, uintptr_t wparam, intptr_t lparam);

// Creates Application and Screen for the main loop and the window system that are installed
// (EventLoop::SetMain, WindowSystem::SetCurrent), and frees them (and so every form the
// application owns) at the end of its scope.
class ApplicationScope {
 public:
  ApplicationScope();
  ~ApplicationScope();
  ApplicationScope(const ApplicationScope&) = delete;
  ApplicationScope& operator=(const ApplicationScope&) = delete;
};

}  // namespace platform
