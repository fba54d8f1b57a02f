// The window class and its procedure, and the windows' life, place, size, scale and state.
#include "platform/backend/win32/Win32WindowSystem.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32Shell.h"
#include "platform/backend/win32/Win32Text.h"
#include "platform/backend/win32/Win32Window.h"
#include "platform/services/DisplayScale.h"
#include "platform/services/ScaledImage.h"

namespace platform::win32 {

namespace {

// Keeps a table of window records by id and makes a record's system window only when a call first
// needs it, so settings made earlier are stored and applied by Realize. Creation hands the
// record's address to the procedure, which ties it to the handle and routes later messages to
// Handle. A change of size, scale or frame is written to the record first, and the bitmap,
// placement and region are then derived from it. Records hold the program's own pixels; scale_ is
// applied on the way to the system.
constexpr const wchar_t* kWindowClass = L"OrlenvoWindow";

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* window = static_cast<Win32WindowSystem::Window*>(create->lpCreateParams);
    // Set here because WM_CREATE and others arrive before CreateWindowExW returns, and Handle
    // works on w.Handle.
    window->Handle = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  auto* window =
      reinterpret_cast<Win32WindowSystem::Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Null for messages that precede WM_NCCREATE (WM_GETMINMAXINFO can), and again once
  // DestroyWindow has cleared the slot, so a record being torn down hears nothing.
  if (window == nullptr) {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  return static_cast<LRESULT>(window->System->Handle(*window, msg, static_cast<uintptr_t>(wParam),
                                                     static_cast<intptr_t>(lParam)));
}

ATOM RegisterWindowClass() {
  // A static local: the class is registered once per process, however many window systems are
  // constructed.
  static ATOM atom = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    // CS_OWNDC: each window keeps the one DC its paints draw through; made anew at every paint
    // (many a second while the trace runs) it costs the system several requests each time.
    windowClass.style = CS_DBLCLKS | CS_OWNDC;
    windowClass.lpfnWndProc = &WindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    // The program's own icon resource, where the program has one (orlenvo.exe does).
    windowClass.hIcon = LoadIconW(windowClass.hInstance, L"MAINICON");
    windowClass.hCursor = nullptr;  // WM_SETCURSOR sets each window's own
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassExW(&windowClass);
  }();
  return atom;
}

// Borderless wins over dialog. No style here holds WS_VISIBLE, so a window is made hidden and
// SetBorderless has to carry that bit over itself.
DWORD StyleOf(bool borderless, bool dialog) {
  if (borderless) {
    return WS_POPUP;
  }
  if (dialog) {
    return WS_POPUP | WS_CAPTION | WS_SYSMENU;
  }
  return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
}

DWORD ExStyleOf(bool borderless, bool dialog) {
  return !borderless && dialog ? WS_EX_DLGMODALFRAME : 0;
}

}  // namespace

Win32WindowSystem::Win32WindowSystem(EventLoop& loop, int scale, FontEngine* sharpText,
                                     ScaleForDpi scaleForDpi)
    : loop_(loop), scale_(std::max(scale, 1)), sharpText_(sharpText), scaleForDpi_(scaleForDpi) {
  RegisterWindowClass();
}

Win32WindowSystem::~Win32WindowSystem() {
  // DestroyWindow erases the entry, so the first one is looked up anew each round instead of
  // keeping an iterator.
  while (!windows_.empty()) {
    DestroyWindow(windows_.begin()->first);
  }
}

Win32WindowSystem::Window* Win32WindowSystem::Get(NativeWindowId window) {
  auto it = windows_.find(window);
  // Ids count up from 1 and are not handed out again, so the id of a destroyed window finds null
  // and the callers do nothing.
  return it != windows_.end() ? it->second.get() : nullptr;
}

void* Win32WindowSystem::NativeHandle(NativeWindowId window) {
  Window* w = Get(window);
  return w != nullptr && Realize(*w) ? w->Handle : nullptr;
}

bool Win32WindowSystem::Realize(Window& w) {
  if (w.Handle != nullptr) {
    return true;
  }
  // An owner must be given at creation, so it is realized first, and its own owner before it. An
  // id not in the table gives null: a window without an owner.
  HWND owner = static_cast<HWND>(NativeHandle(w.Owner));
  // The procedure keeps the handle from WM_NCCREATE on.
  HWND handle = CreateWindowExW(ExStyleOf(w.Borderless, w.Dialog), kWindowClass, w.Title.c_str(),
                                StyleOf(w.Borderless, w.Dialog), 0, 0, 1, 1, owner, nullptr,
                                GetModuleHandleW(nullptr), &w);
  if (handle == nullptr) {
    // Creation can fail after WM_NCCREATE has stored the handle; cleared, it lets a later call try
    // again.
    w.Handle = nullptr;
    return false;
  }
  AcceptDroppedFiles(w.Handle);
  // The window was created 1 x 1 at the origin; its real rectangle depends on the frame, which
  // Place works out from the window's styles.
  Place(w);
  ApplyShape(w);
  return true;
}

NativeWindowId Win32WindowSystem::CreateWindow(const WindowParams& params) {
  auto w = std::make_unique<Window>();
  w->System = this;
  w->Target = params.Target;
  w->Borderless = params.Borderless;
  w->Dialog = params.Dialog;
  w->Owner = params.Owner;
  w->Left = params.Left;
  w->Top = params.Top;
  // At least one pixel each way, since CreateDIBSection makes no bitmap of zero width or height.
  w->Width = std::max(params.Width, 1);
  w->Height = std::max(params.Height, 1);
  w->Title = WideFromUtf8(params.Title);
  // The system window comes at the first show or use of the handle (Realize).
  MakeBitmap(*w);
  NativeWindowId id = nextId_++;
  windows_.emplace(id, std::move(w));
  return id;
}

void Win32WindowSystem::DestroyWindow(NativeWindowId window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) {
    return;
  }
  // Taken out of the table before anything is destroyed, so a call made with this id meanwhile
  // finds nothing; the record itself is freed on return.
  std::unique_ptr<Window> w = std::move(it->second);
  windows_.erase(it);
  if (w->Handle != nullptr) {
    // From here the procedure no longer finds the window.
    SetWindowLongPtrW(w->Handle, GWLP_USERDATA, 0);
    ::DestroyWindow(w->Handle);
  }
  FreeBitmap(*w);
  if (w->BigIcon != nullptr) {
    DestroyIcon(w->BigIcon);
  }
  if (w->SmallIcon != nullptr) {
    DestroyIcon(w->SmallIcon);
  }
}

void Win32WindowSystem::Place(Window& w) {
  if (w.Handle == nullptr) {
    return;  // placed when it is made
  }
  // This is the client area: at scale 2, Left 100 and Width 300 give 200 to 800.
  // AdjustWindowRectEx then grows it outward by the frame, so Left and Top name the picture's
  // corner, not the caption's.
  RECT rect{w.Left * scale_, w.Top * scale_, (w.Left + w.Width) * scale_,
            (w.Top + w.Height) * scale_};
  auto style = static_cast<DWORD>(GetWindowLongPtrW(w.Handle, GWL_STYLE));
  auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(w.Handle, GWL_EXSTYLE));
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  // SWP_FRAMECHANGED makes the system work out the frame again; without it new styles from
  // SetBorderless would not take full effect.
  SetWindowPos(w.Handle, nullptr, rect.left, rect.top, rect.right - rect.left,
               rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void Win32WindowSystem::SetBorderless(NativeWindowId window, bool borderless) {
  Window* w = Get(window);
  if (w == nullptr || w->Borderless == borderless) {
    return;
  }
  w->Borderless = borderless;
  if (w->Handle == nullptr) {
    return;  // made with the style it has then
  }
  // Writing the style without this bit would mark a shown window as hidden.
  DWORD visible = GetWindowLongPtrW(w->Handle, GWL_STYLE) & WS_VISIBLE;
  SetWindowLongPtrW(w->Handle, GWL_STYLE,
                    static_cast<LONG_PTR>(StyleOf(borderless, w->Dialog) | visible));
  SetWindowLongPtrW(w->Handle, GWL_EXSTYLE,
                    static_cast<LONG_PTR>(ExStyleOf(borderless, w->Dialog)));
  // Only after both styles are written, as Place reads them back. ApplyShape then drops the region
  // of a window that gained a frame, or applies the stored shape to one that lost it.
  Place(*w);
  ApplyShape(*w);
}

void Win32WindowSystem::SetTitle(NativeWindowId window, const std::string& title) {
  if (Window* w = Get(window)) {
    w->Title = WideFromUtf8(title);
    if (w->Handle != nullptr) {
      SetWindowTextW(w->Handle, w->Title.c_str());
    }
  }
}

void Win32WindowSystem::Move(NativeWindowId window, int left, int top) {
  if (Window* w = Get(window)) {
    w->Left = left;
    w->Top = top;
    Place(*w);
  }
}

void Win32WindowSystem::Resize(NativeWindowId window, int width, int height) {
  Window* w = Get(window);
  if (w == nullptr) {
    return;
  }
  w->Width = std::max(width, 1);
  w->Height = std::max(height, 1);
  // The new bitmap starts as zeros, so the whole kept image is painted into it again; before the
  // first Present that image is empty and Paint returns at once.
  MakeBitmap(*w);
  Paint(*w, w->Image.BoundsRect());
  Place(*w);
  ApplyShape(*w);
}

void Win32WindowSystem::Show(NativeWindowId window) {
  if (Window* w = Get(window); w != nullptr && Realize(*w)) {
    if (!w->Shown) {
      w->Shown = true;
      ApplyIcon(*w);
    }
    // Cleared before the calls below, so a WM_SIZE they cause posts no SIZE_RESTORED to the
    // program.
    w->Minimized = false;
    // Set before the window is activated, because Handle reads it during the messages that follow.
    // A key or button press sets it to 0 and ends the claim early.
    w->ClaimFocusUntil = GetTickCount64() + kFocusClaimMs;
    SetWindowPos(w->Handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    // The keyboard goes to the window shown at once: the program's keys work from the start.
    SetForegroundWindow(w->Handle);
    SetFocus(w->Handle);
    // Posted, so it is handled when messages are next pumped, and acts only if the claim still
    // stands and this window still has the focus.
    PostMessageW(w->Handle, kAskForFocus, kFocusRenew, 0);
    // Sends any pending WM_PAINT straight to the procedure, so the picture need not wait for the
    // pump.
    UpdateWindow(w->Handle);
  }
}

void Win32WindowSystem::Hide(NativeWindowId window) {
  // No Realize here: a window not yet made is already out of sight.
  if (Window* w = Get(window); w != nullptr && w->Handle != nullptr) {
    ShowWindow(w->Handle, SW_HIDE);
  }
}

void Win32WindowSystem::Minimize(NativeWindowId window) {
  if (Window* w = Get(window); w != nullptr && Realize(*w)) {
    // Minimized is not set here: the WM_SIZE this causes reaches Handle, which sets it and tells
    // the program, just as when the user minimizes.
    ShowWindow(w->Handle, SW_MINIMIZE);
  }
}

void Win32WindowSystem::Restore(NativeWindowId window) {
  if (Window* w = Get(window); w != nullptr && Realize(*w)) {
    ShowWindow(w->Handle, SW_RESTORE);
    UpdateWindow(w->Handle);
  }
}

TPoint Win32WindowSystem::PointerPosition() {
  POINT p{0, 0};
  GetCursorPos(&p);
  return {UnscaledCoordinate(p.x, scale_), UnscaledCoordinate(p.y, scale_)};
}

uint32_t Win32WindowSystem::PointerButtons() {
  // The system's buttons as the user holds them, swapped where the user swapped them.
  bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
  uint32_t buttons = 0;
  // The high bit means down now. With swapped buttons, the physical right one sets VK_RBUTTON and
  // is reported as kButtonLeft.
  if ((GetAsyncKeyState(swapped ? VK_RBUTTON : VK_LBUTTON) & 0x8000) != 0) {
    buttons |= kButtonLeft;
  }
  if ((GetAsyncKeyState(swapped ? VK_LBUTTON : VK_RBUTTON) & 0x8000) != 0) {
    buttons |= kButtonRight;
  }
  if ((GetAsyncKeyState(VK_MBUTTON) & 0x8000) != 0) {
    buttons |= kButtonMiddle;
  }
  return buttons;
}

TSize Win32WindowSystem::ScreenSize() {
  // Whole pixels only: a width of 1365 at scale 2 gives 682.
  return {GetSystemMetrics(SM_CXSCREEN) / scale_, GetSystemMetrics(SM_CYSCREEN) / scale_};
}

void Win32WindowSystem::SetScale(int scale) {
  scale = std::clamp(scale, 1, kMaxDisplayScale);
  // One scale serves all windows, so a second window reporting the same density change costs
  // nothing.
  if (scale == scale_) {
    return;
  }
  scale_ = scale;
  for (auto& [id, w] : windows_) {
    // Images are kept unscaled, so the new bitmap is filled from them without another Present. For
    // a window not yet made, Place and ApplyShape return at once.
    MakeBitmap(*w);
    Paint(*w, w->Image.BoundsRect());
    Place(*w);
    ApplyShape(*w);
  }
}

}  // namespace platform::win32
