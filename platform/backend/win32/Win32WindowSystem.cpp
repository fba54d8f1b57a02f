#include "platform/backend/win32/Win32WindowSystem.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32Shell.h"
#include "platform/backend/win32/Win32Text.h"
#include "platform/services/DisplayScale.h"
#include "platform/services/DroppedFiles.h"
#include "platform/services/Messages.h"
#include "platform/services/ScaledImage.h"

namespace platform::win32 {

struct Win32WindowSystem::Window {
  Win32WindowSystem* System = nullptr;
  HWND Handle = nullptr;
  TargetId Target = 0;
  bool Borderless = false;
  bool Dialog = false;
  NativeWindowId Owner = 0;
  int Left = 0;  // the client area, in the program's pixels
  int Top = 0;
  int Width = 1;
  int Height = 1;
  std::vector<TRect> Shape;
  TCursor Cursor = crDefault;
  SharedIcons Icons;
  HICON BigIcon = nullptr;
  HICON SmallIcon = nullptr;
  bool Minimized = false;
  bool Shown = false;  // since the first Show: the icon is made then
  // Until then (GetTickCount64) a focus taken away from the window just shown is taken back.
  ULONGLONG ClaimFocusUntil = 0;
  bool TrackingLeave = false;
  UINT_PTR MoveTimer = 0;
  std::set<uintptr_t> KeysDown;  // as posted: each gets its WM_KEYUP
  // The whole client image in the program's pixels, as presented, and the same shown at the
  // display scale in the bitmap that WM_PAINT copies from.
  PixelBuffer Image;
  HBITMAP Bitmap = nullptr;
  uint32_t* Bits = nullptr;  // the bitmap's pixels, top row first, 0x00RRGGBB
};

namespace {

constexpr const wchar_t* kWindowClass = L"OrlenvoWindow";
// While the system runs a move or size loop of its own (a dialog's caption dragged), this timer
// keeps the program's loop going, so its ticks and device notifications are not held up.
constexpr UINT_PTR kMoveLoopTimer = 1;
// Posted to a window just shown, to ask for the keyboard again once what is queued is done.
// Where the window shown follows one that closed (the splash, a box), a window manager may hand
// the keyboard to a window of its own in that moment; a request dated before that counts for
// nothing (the X server drops it), so the keys would go nowhere. With kFocusRenew it asks
// anew while it still has the focus; with kFocusRegain it takes back what another program
// took.
constexpr UINT kAskForFocus = WM_APP + 1;
constexpr WPARAM kFocusRenew = 0;
constexpr WPARAM kFocusRegain = 1;
// How long after showing that may happen; a key or a click at the window ends it sooner.
constexpr ULONGLONG kFocusClaimMs = 2000;

// Whether a window of this program is the one the user works with.
bool ProgramIsForeground() {
  DWORD process = 0;
  HWND foreground = GetForegroundWindow();
  return foreground != nullptr && GetWindowThreadProcessId(foreground, &process) != 0 &&
         process == GetCurrentProcessId();
}

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* window = static_cast<Win32WindowSystem::Window*>(create->lpCreateParams);
    window->Handle = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  auto* window =
      reinterpret_cast<Win32WindowSystem::Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (window == nullptr) {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  return static_cast<LRESULT>(window->System->Handle(*window, msg, static_cast<uintptr_t>(wParam),
                                                     static_cast<intptr_t>(lParam)));
}

ATOM RegisterWindowClass() {
  static ATOM atom = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS;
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

LPCWSTR CursorName(TCursor cursor) {
  switch (cursor) {
    case crHandPoint:
      return IDC_HAND;
    case crHourGlass:
      return IDC_WAIT;
    case crDrag:
    case crSizeAll:
      return IDC_SIZEALL;
    case crIBeam:
      return IDC_IBEAM;
    case crCross:
      return IDC_CROSS;
    case crNo:
      return IDC_NO;
    default:
      return IDC_ARROW;
  }
}

HCURSOR CursorOf(TCursor cursor) {
  if (cursor == crNone) {
    return nullptr;
  }
  // System cursors are shared: never destroyed.
  return LoadCursorW(nullptr, CursorName(cursor));
}

// Keys without a character of their own are posted as their virtual-key code above every
// character, so none of them reads as a letter (F4's code is 's').
constexpr uintptr_t kKeyWithoutCharacter = 0x40000000;

// The seam's key for a virtual key: the character it types without modifiers where it has one
// (lower-case letters, digits, ' ', 13 for either Return, 27 for Escape).
uintptr_t KeyOf(uintptr_t virtualKey) {
  if (virtualKey >= 'A' && virtualKey <= 'Z') {
    return virtualKey - 'A' + 'a';
  }
  if ((virtualKey >= '0' && virtualKey <= '9') || virtualKey == VK_SPACE ||
      virtualKey == VK_RETURN || virtualKey == VK_ESCAPE) {
    return virtualKey;
  }
  if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9) {
    return virtualKey - VK_NUMPAD0 + '0';
  }
  // Punctuation as the keyboard's layout has it (the top bit marks a dead key).
  const UINT character = MapVirtualKeyW(static_cast<UINT>(virtualKey), MAPVK_VK_TO_CHAR) & 0x7FFF;
  if (character > ' ' && character < 0x7F) {
    return character >= 'A' && character <= 'Z' ? character - 'A' + 'a' : character;
  }
  return kKeyWithoutCharacter | (virtualKey & 0xFFFF);
}

intptr_t ModifierFlags() {
  intptr_t flags = 0;
  if ((GetKeyState(VK_SHIFT) & 0x8000) != 0) {
    flags |= kKeyShift;
  }
  if ((GetKeyState(VK_CONTROL) & 0x8000) != 0) {
    flags |= kKeyControl;
  }
  if ((GetKeyState(VK_MENU) & 0x8000) != 0) {
    flags |= kKeyAlt;
  }
  return flags;
}

int SignedLow(intptr_t value) {
  return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}
int SignedHigh(intptr_t value) {
  return static_cast<int16_t>(static_cast<uint16_t>((value >> 16) & 0xFFFF));
}

// An icon of the system's from one RGBA image (straight alpha); null when it is malformed.
HICON MakeIcon(const IconImage& image) {
  if (image.Width <= 0 || image.Height <= 0 || image.Width > 1024 || image.Height > 1024 ||
      image.Pixels().size() <
          static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height) * 4) {
    return nullptr;
  }
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = image.Width;
  header.bV5Height = -image.Height;  // top row first
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                   &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (color == nullptr || bits == nullptr) {
    return nullptr;
  }
  auto* out = static_cast<uint32_t*>(bits);
  const size_t count = static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = image.Pixels().data() + i * 4;
    out[i] = (static_cast<uint32_t>(p[3]) << 24) | (static_cast<uint32_t>(p[0]) << 16) |
             (static_cast<uint32_t>(p[1]) << 8) | p[2];
  }
  HBITMAP mask = CreateBitmap(image.Width, image.Height, 1, 1, nullptr);  // alpha decides
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask;
  info.hbmColor = color;
  HICON icon = mask != nullptr ? CreateIconIndirect(&info) : nullptr;
  DeleteObject(color);
  if (mask != nullptr) {
    DeleteObject(mask);
  }
  return icon;
}

// The image of `icons` nearest in size to `size`, at least as large where one is.
const IconImage* Nearest(const IconSet& icons, int size) {
  const IconImage* best = nullptr;
  for (const IconImage& image : icons) {
    if (best == nullptr) {
      best = &image;
      continue;
    }
    bool bigEnough = image.Width >= size;
    bool bestBigEnough = best->Width >= size;
    if ((bigEnough && !bestBigEnough) ||
        (bigEnough == bestBigEnough &&
         std::abs(image.Width - size) < std::abs(best->Width - size))) {
      best = &image;
    }
  }
  return best;
}

}  // namespace

Win32WindowSystem::Win32WindowSystem(EventLoop& loop, int scale, FontEngine* sharpText,
                                     ScaleForDpi scaleForDpi)
    : loop_(loop), scale_(std::max(scale, 1)), sharpText_(sharpText), scaleForDpi_(scaleForDpi) {
  RegisterWindowClass();
}

Win32WindowSystem::~Win32WindowSystem() {
  while (!windows_.empty()) {
    DestroyWindow(windows_.begin()->first);
  }
}

Win32WindowSystem::Window* Win32WindowSystem::Get(NativeWindowId window) {
  auto it = windows_.find(window);
  return it != windows_.end() ? it->second.get() : nullptr;
}

void* Win32WindowSystem::NativeHandle(NativeWindowId window) const {
  auto it = windows_.find(window);
  return it != windows_.end() ? it->second->Handle : nullptr;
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
  w->Width = std::max(params.Width, 1);
  w->Height = std::max(params.Height, 1);
  HWND owner = static_cast<HWND>(NativeHandle(params.Owner));
  std::wstring title = WideFromUtf8(params.Title);
  w->Handle = CreateWindowExW(ExStyleOf(w->Borderless, w->Dialog), kWindowClass, title.c_str(),
                              StyleOf(w->Borderless, w->Dialog), 0, 0, 1, 1, owner, nullptr,
                              GetModuleHandleW(nullptr), w.get());
  if (w->Handle == nullptr) {
    return 0;
  }
  AcceptDroppedFiles(w->Handle);
  MakeBitmap(*w);
  Place(*w);
  ApplyShape(*w);
  NativeWindowId id = nextId_++;
  windows_.emplace(id, std::move(w));
  return id;
}

void Win32WindowSystem::DestroyWindow(NativeWindowId window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) {
    return;
  }
  std::unique_ptr<Window> w = std::move(it->second);
  windows_.erase(it);
  if (w->Handle != nullptr) {
    // From here the procedure no longer finds the window.
    SetWindowLongPtrW(w->Handle, GWLP_USERDATA, 0);
    ::DestroyWindow(w->Handle);
  }
  if (w->Bitmap != nullptr) {
    DeleteObject(w->Bitmap);
  }
  if (w->BigIcon != nullptr) {
    DestroyIcon(w->BigIcon);
  }
  if (w->SmallIcon != nullptr) {
    DestroyIcon(w->SmallIcon);
  }
}

void Win32WindowSystem::MakeBitmap(Window& w) {
  if (w.Bitmap != nullptr) {
    DeleteObject(w.Bitmap);
    w.Bitmap = nullptr;
    w.Bits = nullptr;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = w.Width * scale_;
  info.bmiHeader.biHeight = -(w.Height * scale_);  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // The section's memory comes zeroed from the system, and takes no room until it is drawn
  // into: a window that never shows (the splash of a run that skips it) costs nothing.
  w.Bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  w.Bits = w.Bitmap != nullptr ? static_cast<uint32_t*>(bits) : nullptr;
  // The image is made by the first Present; until then the bitmap's zeros stand for it.
  if (!w.Image.IsEmpty() && (w.Image.Width() != w.Width || w.Image.Height() != w.Height)) {
    w.Image.Resize(w.Width, w.Height);
  }
}

void Win32WindowSystem::Place(Window& w) {
  RECT rect{w.Left * scale_, w.Top * scale_, (w.Left + w.Width) * scale_,
            (w.Top + w.Height) * scale_};
  auto style = static_cast<DWORD>(GetWindowLongPtrW(w.Handle, GWL_STYLE));
  auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(w.Handle, GWL_EXSTYLE));
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  SetWindowPos(w.Handle, nullptr, rect.left, rect.top, rect.right - rect.left,
               rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void Win32WindowSystem::ApplyShape(Window& w) {
  // Only a window without a frame is shaped; the shape is in window coordinates, which for
  // such a window are the client's.
  if (!w.Borderless || w.Shape.empty()) {
    SetWindowRgn(w.Handle, nullptr, TRUE);
    return;
  }
  std::vector<TRect> rects;
  rects.reserve(w.Shape.size());
  for (const TRect& r : w.Shape) {
    TRect inside = Intersect(r, Bounds(0, 0, w.Width, w.Height));
    if (!inside.IsEmpty()) {
      rects.push_back(ScaledRect(inside, scale_));
    }
  }
  // One call for all rectangles: a region built rectangle by rectangle costs a union each.
  std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = static_cast<DWORD>(rects.size());
  header->nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  header->rcBound = RECT{0, 0, w.Width * scale_, w.Height * scale_};
  auto* out = reinterpret_cast<RECT*>(data.data() + sizeof(RGNDATAHEADER));
  for (size_t i = 0; i < rects.size(); ++i) {
    out[i] = RECT{rects[i].Left, rects[i].Top, rects[i].Right, rects[i].Bottom};
  }
  HRGN region = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                                reinterpret_cast<RGNDATA*>(data.data()));
  if (region == nullptr) {
    region = CreateRectRgn(0, 0, 0, 0);  // shows nothing rather than the whole rectangle
  }
  // The system owns the region from here.
  if (SetWindowRgn(w.Handle, region, TRUE) == 0) {
    DeleteObject(region);
  }
}

void Win32WindowSystem::Paint(Window& w, const TRect& area) {
  if (w.Bits == nullptr) {
    return;
  }
  TRect clip = Intersect(area, w.Image.BoundsRect());
  if (clip.IsEmpty()) {
    return;
  }
  const PixelBuffer* image = &w.Image;
  TRect part = clip;
  PixelBuffer scaled;
  if (scale_ > 1) {
    scaled = ScaledArea(w.Image, clip, scale_, sharpText_);
    image = &scaled;
    part = scaled.BoundsRect();
  }
  TRect shown = ScaledRect(clip, scale_);
  const int stride = w.Width * scale_;
  for (int y = 0; y < part.Height(); ++y) {
    const uint32_t* from = image->Data() + static_cast<ptrdiff_t>(part.Top + y) * image->Width();
    uint32_t* to = w.Bits + static_cast<ptrdiff_t>(shown.Top + y) * stride + shown.Left;
    for (int x = 0; x < part.Width(); ++x) {
      uint32_t p = from[part.Left + x];  // 0x00BBGGRR: red and blue trade places
      to[x] = ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
    }
  }
  RECT dirty{shown.Left, shown.Top, shown.Right, shown.Bottom};
  InvalidateRect(w.Handle, &dirty, FALSE);
}

void Win32WindowSystem::Present(NativeWindowId window, const PixelBuffer& pixels,
                                const TRect& area) {
  Window* w = Get(window);
  if (w == nullptr) {
    return;
  }
  TRect changed = area;
  if (w->Image.Width() != pixels.Width() || w->Image.Height() != pixels.Height()) {
    // An image of another size than the window's: what fits is shown, all of it anew.
    w->Image = pixels;
    w->Image.Resize(w->Width, w->Height);
    changed = w->Image.BoundsRect();
  } else {
    w->Image.CopyFrom(pixels, area, area.Left, area.Top, w->Image.BoundsRect());
    w->Image.SetTextRuns(pixels.TextRuns());  // those that no longer stand are passed over
  }
  Paint(*w, changed);
  // Painted now, not when the queue is next empty: the picture keeps pace with the tick.
  UpdateWindow(w->Handle);
}

void Win32WindowSystem::SetShape(NativeWindowId window, const std::vector<TRect>& rects) {
  if (Window* w = Get(window)) {
    w->Shape = rects;
    ApplyShape(*w);
  }
}

void Win32WindowSystem::SetBorderless(NativeWindowId window, bool borderless) {
  Window* w = Get(window);
  if (w == nullptr || w->Borderless == borderless) {
    return;
  }
  w->Borderless = borderless;
  DWORD visible = GetWindowLongPtrW(w->Handle, GWL_STYLE) & WS_VISIBLE;
  SetWindowLongPtrW(w->Handle, GWL_STYLE,
                    static_cast<LONG_PTR>(StyleOf(borderless, w->Dialog) | visible));
  SetWindowLongPtrW(w->Handle, GWL_EXSTYLE,
                    static_cast<LONG_PTR>(ExStyleOf(borderless, w->Dialog)));
  Place(*w);
  ApplyShape(*w);
}

void Win32WindowSystem::SetTitle(NativeWindowId window, const std::string& title) {
  if (Window* w = Get(window)) {
    SetWindowTextW(w->Handle, WideFromUtf8(title).c_str());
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
  MakeBitmap(*w);
  Paint(*w, w->Image.BoundsRect());
  Place(*w);
  ApplyShape(*w);
}

void Win32WindowSystem::Show(NativeWindowId window) {
  if (Window* w = Get(window)) {
    if (!w->Shown) {
      w->Shown = true;
      ApplyIcon(*w);
    }
    w->Minimized = false;
    w->ClaimFocusUntil = GetTickCount64() + kFocusClaimMs;
    SetWindowPos(w->Handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    // The keyboard goes to the window shown at once: the program's keys work from the start.
    SetForegroundWindow(w->Handle);
    SetFocus(w->Handle);
    PostMessageW(w->Handle, kAskForFocus, kFocusRenew, 0);
    UpdateWindow(w->Handle);
  }
}

void Win32WindowSystem::Hide(NativeWindowId window) {
  if (Window* w = Get(window)) {
    ShowWindow(w->Handle, SW_HIDE);
  }
}

void Win32WindowSystem::Minimize(NativeWindowId window) {
  if (Window* w = Get(window)) {
    ShowWindow(w->Handle, SW_MINIMIZE);
  }
}

void Win32WindowSystem::Restore(NativeWindowId window) {
  if (Window* w = Get(window)) {
    ShowWindow(w->Handle, SW_RESTORE);
    UpdateWindow(w->Handle);
  }
}

void Win32WindowSystem::SetCursor(NativeWindowId window, TCursor cursor) {
  Window* w = Get(window);
  if (w == nullptr) {
    return;
  }
  w->Cursor = cursor;
  // The system asks again (WM_SETCURSOR) when the pointer moves; set it now if it is over this
  // window, or held by it.
  POINT p;
  if (GetCapture() == w->Handle || (GetCursorPos(&p) != 0 && WindowFromPoint(p) == w->Handle)) {
    ::SetCursor(CursorOf(cursor));
  }
}

void Win32WindowSystem::ApplyIcon(Window& w) {
  if (w.BigIcon != nullptr) {
    DestroyIcon(w.BigIcon);
    w.BigIcon = nullptr;
  }
  if (w.SmallIcon != nullptr) {
    DestroyIcon(w.SmallIcon);
    w.SmallIcon = nullptr;
  }
  if (w.Icons != nullptr && !w.Icons->empty()) {
    int big = GetSystemMetrics(SM_CXICON);
    int small = GetSystemMetrics(SM_CXSMICON);
    if (const IconImage* image = Nearest(*w.Icons, big > 0 ? big : 32)) {
      w.BigIcon = MakeIcon(*image);
    }
    if (const IconImage* image = Nearest(*w.Icons, small > 0 ? small : 16)) {
      w.SmallIcon = MakeIcon(*image);
    }
  }
  SendMessageW(w.Handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(w.BigIcon));
  SendMessageW(w.Handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(w.SmallIcon));
}

void Win32WindowSystem::SetIcon(NativeWindowId window, SharedIcons icons) {
  if (Window* w = Get(window)) {
    w->Icons = std::move(icons);
    // A window that never shows (the splash of a run that skips it) makes no icons.
    if (w->Shown) {
      ApplyIcon(*w);
    }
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
  return {GetSystemMetrics(SM_CXSCREEN) / scale_, GetSystemMetrics(SM_CYSCREEN) / scale_};
}

void Win32WindowSystem::SetScale(int scale) {
  scale = std::clamp(scale, 1, kMaxDisplayScale);
  if (scale == scale_) {
    return;
  }
  scale_ = scale;
  for (auto& [id, w] : windows_) {
    MakeBitmap(*w);
    Paint(*w, w->Image.BoundsRect());
    Place(*w);
    ApplyShape(*w);
  }
}

void Win32WindowSystem::KeyDown(Window& w, uintptr_t virtualKey, intptr_t lParam) {
  w.ClaimFocusUntil = 0;
  const uintptr_t key = KeyOf(virtualKey);
  intptr_t flags = ModifierFlags();
  // Bit 30: the key was down before this message, so it repeats.
  if ((lParam & (intptr_t{1} << 30)) != 0) {
    flags |= kKeyRepeat;
  }
  // Bit 29 (WM_SYSKEYDOWN): Alt is held, even where the key state has not caught up.
  if ((lParam & (intptr_t{1} << 29)) != 0) {
    flags |= kKeyAlt;
  }
  w.KeysDown.insert(key);
  loop_.Post(w.Target, Message{platform::WM_KEYDOWN, key, flags});
}

void Win32WindowSystem::KeyUp(Window& w, uintptr_t virtualKey) {
  // Only a key this window saw go down ends here (one pressed in another window is not ours).
  const uintptr_t key = KeyOf(virtualKey);
  if (w.KeysDown.erase(key) != 0) {
    loop_.Post(w.Target, Message{platform::WM_KEYUP, key, ModifierFlags()});
  }
}

void Win32WindowSystem::ReleaseKeys(Window& w) {
  // The window hears no more of the keys held: each is let go here, so nothing stays pressed.
  for (uintptr_t key : w.KeysDown) {
    loop_.Post(w.Target, Message{platform::WM_KEYUP, key, 0});
  }
  w.KeysDown.clear();
}

namespace {

// Whether `block` is a drop block of this process that lists at least one file, its list ended
// inside it: any program can post WM_DROPFILES with a handle, and the system's reader trusts
// what it is given (a handle of another process, or a list without its end, is read blindly).
bool ListsFiles(HGLOBAL block) {
  const void* data = block != nullptr ? GlobalLock(block) : nullptr;
  if (data == nullptr) {
    return false;  // no memory of ours
  }
  const SIZE_T size = GlobalSize(block);
  const auto* header = static_cast<const DROPFILES*>(data);
  bool lists = false;
  if (size >= sizeof(DROPFILES) && header->pFiles >= sizeof(DROPFILES) && header->pFiles < size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    const SIZE_T unit = header->fWide ? sizeof(wchar_t) : 1;
    const auto zeroAt = [&](SIZE_T at) {
      for (SIZE_T i = 0; i < unit; ++i) {
        if (bytes[at + i] != 0) {
          return false;
        }
      }
      return true;
    };
    // Names each ended by a zero, and the list by one more.
    SIZE_T at = header->pFiles;
    bool previousZero = true;
    while (at + unit <= size) {
      const bool zero = zeroAt(at);
      if (zero && previousZero) {
        break;
      }
      lists = lists || !zero;
      previousZero = zero;
      at += unit;
    }
    lists = lists && at + unit <= size;
  }
  GlobalUnlock(block);
  return lists;
}

}  // namespace

void Win32WindowSystem::Drop(Window& w, uintptr_t handle) {
  auto* drop = reinterpret_cast<HDROP>(handle);
  std::vector<std::string> paths;
  // A handle that is no drop of ours gives no files, and is left alone.
  const ShellCalls& shell = Shell();
  if (!ListsFiles(reinterpret_cast<HGLOBAL>(drop)) || shell.QueryDroppedFile == nullptr ||
      shell.FinishDrop == nullptr) {
    return;
  }
  const UINT count = shell.QueryDroppedFile(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = shell.QueryDroppedFile(drop, i, nullptr, 0);
    if (length == 0) {
      continue;
    }
    std::wstring path(length + 1, L'\0');
    const UINT copied = shell.QueryDroppedFile(drop, i, path.data(), length + 1);
    path.resize(std::min(copied, length));
    if (!path.empty()) {
      paths.push_back(Utf8FromWide(path));
    }
  }
  if (count > 0) {
    shell.FinishDrop(drop);
  }
  if (!paths.empty()) {
    loop_.Post(w.Target, Message{platform::WM_DROPFILES, KeepDroppedFiles(std::move(paths)), 0});
  }
}

intptr_t Win32WindowSystem::Handle(Window& w, unsigned msg, uintptr_t wParam, intptr_t lParam) {
  HWND hwnd = w.Handle;
  switch (msg) {
    case sys::WM_PAINT: {
      PAINTSTRUCT paint;
      HDC target = BeginPaint(hwnd, &paint);
      if (target != nullptr && w.Bitmap != nullptr) {
        HDC source = CreateCompatibleDC(target);
        HGDIOBJ old = SelectObject(source, w.Bitmap);
        const RECT& r = paint.rcPaint;
        BitBlt(target, r.left, r.top, r.right - r.left, r.bottom - r.top, source, r.left, r.top,
               SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
      }
      EndPaint(hwnd, &paint);
      return 0;
    }
    case sys::WM_ERASEBKGND:
      return 1;  // the picture covers the whole client area
    case sys::WM_MOUSEMOVE:
      if (!w.TrackingLeave) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd, 0};
        w.TrackingLeave = TrackMouseEvent(&track) != 0;
      }
      [[fallthrough]];
    case sys::WM_LBUTTONDOWN:
    case sys::WM_LBUTTONUP:
    case sys::WM_LBUTTONDBLCLK:
    case sys::WM_RBUTTONDOWN:
    case sys::WM_RBUTTONUP:
    case sys::WM_RBUTTONDBLCLK:
    case sys::WM_MBUTTONDOWN:
    case sys::WM_MBUTTONUP:
    case sys::WM_MBUTTONDBLCLK: {
      constexpr uintptr_t held = sys::MK_LBUTTON | sys::MK_RBUTTON | sys::MK_MBUTTON;
      bool press = msg == sys::WM_LBUTTONDOWN || msg == sys::WM_RBUTTONDOWN ||
                   msg == sys::WM_MBUTTONDOWN || msg == sys::WM_LBUTTONDBLCLK ||
                   msg == sys::WM_RBUTTONDBLCLK || msg == sys::WM_MBUTTONDBLCLK;
      if (press) {
        w.ClaimFocusUntil = 0;  // the user is at the window: where the focus goes is theirs
      }
      bool release =
          msg == sys::WM_LBUTTONUP || msg == sys::WM_RBUTTONUP || msg == sys::WM_MBUTTONUP;
      // The window that got the press hears the pointer until every button is up.
      if (press) {
        SetCapture(hwnd);
      } else if (release && (wParam & held) == 0 && GetCapture() == hwnd) {
        ReleaseCapture();
      }
      // The seam's message numbers and flags are the system's.
      uintptr_t flags = wParam & (held | sys::MK_SHIFT | sys::MK_CONTROL);
      loop_.Post(w.Target, Message{msg, flags,
                                   MakePointParam(UnscaledCoordinate(SignedLow(lParam), scale_),
                                                  UnscaledCoordinate(SignedHigh(lParam), scale_))});
      return 0;
    }
    case sys::WM_MOUSELEAVE:
      w.TrackingLeave = false;
      loop_.Post(w.Target, Message{platform::WM_MOUSELEAVE, 0, 0});
      return 0;
    case WM_SETCURSOR:
      if ((lParam & 0xFFFF) == HTCLIENT) {
        ::SetCursor(CursorOf(w.Cursor));
        return TRUE;
      }
      break;
    case sys::WM_KEYDOWN:
      KeyDown(w, wParam, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the window through the system (WM_CLOSE); the rest goes on to it as well,
      // so Alt and F10 behave as the system has them.
      if (wParam != VK_F4) {
        KeyDown(w, wParam, lParam);
      }
      break;
    case sys::WM_KEYUP:
      KeyUp(w, wParam);
      return 0;
    case WM_SYSKEYUP:
      KeyUp(w, wParam);
      break;
    case WM_KILLFOCUS:
      ReleaseKeys(w);
      break;
    case WM_ACTIVATEAPP:
      // The program lost the keyboard to another one just after this window was shown, before
      // the user acted on it: taken back, once, when this deactivation is done.
      if (wParam == FALSE && IsWindowVisible(hwnd) && GetTickCount64() < w.ClaimFocusUntil) {
        w.ClaimFocusUntil = 0;
        PostMessageW(hwnd, kAskForFocus, kFocusRegain, 0);
      }
      break;
    case kAskForFocus:
      if (IsWindowVisible(hwnd) &&
          (wParam == kFocusRegain ? !ProgramIsForeground()
                                  : w.ClaimFocusUntil != 0 && GetFocus() == hwnd)) {
        SetForegroundWindow(hwnd);
        // Given up and taken again, so that the system asks for the keyboard at this
        // message's time.
        SetFocus(nullptr);
        SetFocus(hwnd);
      }
      return 0;
    case sys::WM_DROPFILES:
      Drop(w, wParam);
      return 0;
    case sys::WM_CHAR:
      loop_.Post(w.Target, Message{platform::WM_CHAR, wParam, 0});
      return 0;
    case sys::WM_SYSCHAR:
      loop_.Post(w.Target, Message{platform::WM_SYSCHAR, wParam, 0});
      return 0;  // no menu to look in, and no beep
    case sys::WM_CLOSE:
      loop_.Post(w.Target, Message{platform::WM_CLOSE, 0, 0});
      return 0;  // the program decides
    case sys::WM_SIZE:
      if (wParam == SIZE_MINIMIZED) {
        w.Minimized = true;
        loop_.Post(w.Target, Message{platform::WM_SIZE, platform::SIZE_MINIMIZED, 0});
      } else if (w.Minimized) {
        w.Minimized = false;
        loop_.Post(w.Target, Message{platform::WM_SIZE, platform::SIZE_RESTORED, 0});
      }
      return 0;
    case WM_ENTERSIZEMOVE:
      if (systemLoopHook_) {
        systemLoopHook_(true);
      }
      w.MoveTimer = SetTimer(hwnd, kMoveLoopTimer, 10, nullptr);
      break;
    case WM_EXITSIZEMOVE:
      if (w.MoveTimer != 0) {
        KillTimer(hwnd, kMoveLoopTimer);
        w.MoveTimer = 0;
      }
      if (systemLoopHook_) {
        systemLoopHook_(false);
      }
      break;
    case WM_TIMER:
      if (wParam == kMoveLoopTimer) {
        loop_.ProcessPending();
        return 0;
      }
      break;
    case WM_DPICHANGED: {  // the window went to a screen of another density
      if (scaleForDpi_ != nullptr) {
        SetScale(scaleForDpi_(static_cast<unsigned>(wParam & 0xFFFF)));
      }
      return 0;
    }
    default:
      break;
  }
  return static_cast<intptr_t>(
      DefWindowProcW(hwnd, msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)));
}

}  // namespace platform::win32
