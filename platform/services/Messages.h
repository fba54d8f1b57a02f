#pragma once

#include <cstdint>

#include "platform/services/EventLoop.h"
#include "platform/services/Types.h"

namespace platform {

// A message as a control's window procedure sees it: the loop's message plus an answer.
struct TMessage {
  uint32_t Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};

// Window messages (the numbers the class library's programs know).
constexpr uint32_t WM_SIZE = 0x0005;  // WParam SIZE_RESTORED or SIZE_MINIMIZED
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_NCPAINT = 0x0085;
constexpr uint32_t WM_KEYDOWN = 0x0100;  // WParam: the key (see Key messages below)
constexpr uint32_t WM_KEYUP = 0x0101;    // WParam: the key released
constexpr uint32_t WM_CHAR = 0x0102;     // WParam: the character
constexpr uint32_t WM_SYSCHAR = 0x0106;  // WParam: the character typed with Alt
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_DROPFILES = 0x0233;   // WParam: the drop's ticket (DroppedFiles.h)
constexpr uint32_t WM_MOUSELEAVE = 0x02A3;  // the pointer left the native window

constexpr uintptr_t SIZE_RESTORED = 0;
constexpr uintptr_t SIZE_MINIMIZED = 1;

// WM_SYSCOMMAND commands; the low four bits carry a hit-test code.
constexpr uintptr_t SC_MOVE = 0xF010;
constexpr uintptr_t SC_DRAGMOVE = 0xF012;  // SC_MOVE with the caption hit-test code 2
constexpr uintptr_t SC_MINIMIZE = 0xF020;
constexpr uintptr_t SC_CLOSE = 0xF060;

// Mouse messages: WParam holds these flags, LParam the client point (see MakePointParam).
constexpr uintptr_t MK_LBUTTON = 0x0001;
constexpr uintptr_t MK_RBUTTON = 0x0002;
constexpr uintptr_t MK_SHIFT = 0x0004;
constexpr uintptr_t MK_CONTROL = 0x0008;
constexpr uintptr_t MK_MBUTTON = 0x0010;

// Key messages: WParam is the key, as the character it types without modifiers where it has one
// (lower-case letters, digits, ' ', '\r' for either Return, 27 for Escape); LParam holds these
// flags. A key held down repeats WM_KEYDOWN with kKeyRepeat set; one WM_KEYUP ends it.
constexpr intptr_t kKeyShift = 0x01;
constexpr intptr_t kKeyControl = 0x02;
constexpr intptr_t kKeyAlt = 0x04;
constexpr intptr_t kKeyRepeat = 0x08;
constexpr uintptr_t kKeyReturn = 13;
constexpr uintptr_t kKeyEscape = 27;
constexpr uintptr_t kKeySpace = 32;

// Control notifications by number.
constexpr uint32_t CM_BASE = 0xB000;
constexpr uint32_t CM_DIALOGCHAR = 0xB006;  // WParam: the character; answer 1 when handled
constexpr uint32_t CM_PARENTFONTCHANGED = 0xB008;
constexpr uint32_t CM_VISIBLECHANGED = 0xB00B;
constexpr uint32_t CM_ENABLEDCHANGED = 0xB00C;
constexpr uint32_t CM_COLORCHANGED = 0xB00D;
constexpr uint32_t CM_FONTCHANGED = 0xB00E;
constexpr uint32_t CM_CURSORCHANGED = 0xB00F;
constexpr uint32_t CM_TEXTCHANGED = 0xB012;
constexpr uint32_t CM_MOUSEENTER = 0xB013;     // LParam: the control, when passed on
constexpr uint32_t CM_MOUSELEAVE = 0xB014;     // LParam: the control, when passed on
constexpr uint32_t CM_BUTTONPRESSED = 0xB018;  // WParam: group number, LParam: the sender
constexpr uint32_t CM_RELEASE = 0xB021;        // posted: free the form
constexpr uint32_t CM_SHOWHINTCHANGED = 0xB022;
constexpr uint32_t CM_SYSCOLORCHANGE = 0xB024;

// A point in a mouse message's LParam: x in the low 16 bits, y in the next, both signed.
inline intptr_t MakePointParam(int x, int y) {
  uint32_t packed = (static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(x)))) |
                    (static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(y))) << 16);
  return static_cast<intptr_t>(packed);
}
inline TPoint PointFromParam(intptr_t lparam) {
  auto packed = static_cast<uint32_t>(lparam);
  return {static_cast<int16_t>(packed & 0xFFFF), static_cast<int16_t>(packed >> 16)};
}

// Object pointers travel in message parameters the way handles do.
template <typename T>
intptr_t PointerParam(T* object) {
  return reinterpret_cast<intptr_t>(object);
}
template <typename T>
T* ParamPointer(intptr_t lparam) {
  return reinterpret_cast<T*>(lparam);
}

}  // namespace platform
