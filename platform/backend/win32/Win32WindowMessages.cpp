// The window procedure's side: the system's messages to a window translated into the seam's,
// posted to the loop (pointer, keys, focus, close, minimize, the system's move loop, density).
#include <cstdint>
#include <set>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32Window.h"
#include "platform/backend/win32/Win32WindowSystem.h"
#include "platform/services/Messages.h"
#include "platform/services/ScaledImage.h"

namespace platform::win32 {

namespace {

// While the system runs a move or size loop of its own (a dialog's caption dragged), this timer
// keeps the program's loop going, so its ticks and device notifications are not held up.
constexpr UINT_PTR kMoveLoopTimer = 1;

// Whether a window of this program is the one the user works with.
bool ProgramIsForeground() {
  DWORD process = 0;
  HWND foreground = GetForegroundWindow();
  return foreground != nullptr && GetWindowThreadProcessId(foreground, &process) != 0 &&
         process == GetCurrentProcessId();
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

}  // namespace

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

intptr_t Win32WindowSystem::Handle(Window& w, unsigned msg, uintptr_t wParam, intptr_t lParam) {
  HWND hwnd = w.Handle;
  switch (msg) {
    case sys::WM_PAINT: {
      PAINTSTRUCT paint;
      HDC target = BeginPaint(hwnd, &paint);
      if (target != nullptr && w.BitmapDc != nullptr) {
        const RECT& r = paint.rcPaint;
        BitBlt(target, r.left, r.top, r.right - r.left, r.bottom - r.top, w.BitmapDc, r.left, r.top,
               SRCCOPY);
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
