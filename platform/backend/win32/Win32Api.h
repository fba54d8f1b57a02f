/*
 * Turns system macros into typed constants in three passes whose order matters: sys_macro_values
 * reads each macro while it is still defined, the #undef list then frees the names, and sys
 * declares them again from the stored copies. A constant added here needs a line in all three
 * passes. The include guard is essential, since a second pass through the text would find the
 * macros gone. Function macros such as DrawText or SendMessage are only removed, so callers write
 * the wide form (DrawTextW, SendMessageW) themselves, and RGB is replaced by the Rgb function at
 * the end.
 */
#pragma once

// The backend's one door to the system's headers. windows.h and mmsystem.h define as macros
// many names that the program's own platform layer uses for its constants and methods (WM_PAINT,
// RGB, DrawText, WAVE_MAPPER, ...). Here the system's values are copied into sys:: under the
// same names and the macros are removed, so that after this header platform::WM_PAINT and
// sys::WM_PAINT can both be written, and the layer's headers may be included in any order.
// Every file of the backend that needs the system includes this header, never windows.h.
// Windows 10's interfaces (per-monitor density) are declared; the backend looks up at run time
// those that older systems lack.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
// The wide (UTF-16) forms of the system's names and resources.
#ifndef UNICODE
#define UNICODE
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: the others depend on it.
#include <mmsystem.h>
// Dropped files and the user's known folders.
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>
// Sound-file decoding: Media Foundation's source reader and the system's resampler.
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <mftransform.h>
#include <wmcodecdsp.h>

namespace platform::win32::sys_macro_values {
// The trailing underscore keeps the preprocessor away from the new name. Written without it, the
// line would have its own name replaced by the macro's number and would not compile. The
// right-hand side is meant to expand, so the constant holds the number itself and no longer
// depends on the macro.
inline constexpr auto COLOR_BTNFACE_ = COLOR_BTNFACE;
inline constexpr auto COLOR_BTNHIGHLIGHT_ = COLOR_BTNHIGHLIGHT;
inline constexpr auto COLOR_BTNSHADOW_ = COLOR_BTNSHADOW;
inline constexpr auto COLOR_BTNTEXT_ = COLOR_BTNTEXT;
inline constexpr auto COLOR_WINDOW_ = COLOR_WINDOW;
inline constexpr auto COLOR_WINDOWTEXT_ = COLOR_WINDOWTEXT;
// DT_ values are bits to be joined with |, but DT_TOP and DT_LEFT are both 0: they are the
// defaults when no other alignment bit is given, and testing for them with & never succeeds.
inline constexpr auto DT_BOTTOM_ = DT_BOTTOM;
inline constexpr auto DT_CALCRECT_ = DT_CALCRECT;
inline constexpr auto DT_CENTER_ = DT_CENTER;
inline constexpr auto DT_LEFT_ = DT_LEFT;
inline constexpr auto DT_NOCLIP_ = DT_NOCLIP;
inline constexpr auto DT_RIGHT_ = DT_RIGHT;
inline constexpr auto DT_SINGLELINE_ = DT_SINGLELINE;
inline constexpr auto DT_TOP_ = DT_TOP;
inline constexpr auto DT_VCENTER_ = DT_VCENTER;
// MK_ values are bits that mouse messages carry together in wParam, so each is tested with & and
// not by equality: the left button held with Shift gives 0x0001 | 0x0004 = 0x0005.
inline constexpr auto MK_CONTROL_ = MK_CONTROL;
inline constexpr auto MK_LBUTTON_ = MK_LBUTTON;
inline constexpr auto MK_MBUTTON_ = MK_MBUTTON;
inline constexpr auto MK_RBUTTON_ = MK_RBUTTON;
inline constexpr auto MK_SHIFT_ = MK_SHIFT;
// mmsystem.h defines its shorter callback names (WIM_DATA, WOM_DONE and the like) as these MM_
// macros. Once the #undef list has run, a short name expands to an MM_ identifier that ordinary
// name lookup has to find, so it takes whichever constant is in scope where it is used.
inline constexpr auto MM_WIM_CLOSE_ = MM_WIM_CLOSE;
inline constexpr auto MM_WIM_DATA_ = MM_WIM_DATA;
inline constexpr auto MM_WIM_OPEN_ = MM_WIM_OPEN;
inline constexpr auto MM_WOM_CLOSE_ = MM_WOM_CLOSE;
inline constexpr auto MM_WOM_DONE_ = MM_WOM_DONE;
inline constexpr auto MM_WOM_OPEN_ = MM_WOM_OPEN;
// The system uses the low four bits of a WM_SYSCOMMAND wParam for itself, so the value is masked
// with 0xFFF0 before it is compared with an SC_ constant: 0xF012 & 0xFFF0 gives 0xF010, which is
// SC_MOVE.
inline constexpr auto SC_CLOSE_ = SC_CLOSE;
inline constexpr auto SC_MINIMIZE_ = SC_MINIMIZE;
inline constexpr auto SC_MOVE_ = SC_MOVE;
inline constexpr auto SIZE_MINIMIZED_ = SIZE_MINIMIZED;
inline constexpr auto SIZE_RESTORED_ = SIZE_RESTORED;
inline constexpr auto WAVE_FORMAT_PCM_ = WAVE_FORMAT_PCM;
// The macro casts -1 to an unsigned type, and auto keeps that type. Declaring the copy as int
// would change how it compares with unsigned device numbers.
inline constexpr auto WAVE_MAPPER_ = WAVE_MAPPER;
// WHDR_ values are bits of one dwFlags field, several of which can be set at once: a prepared
// header waiting in the queue has 0x02 | 0x10 = 0x12. They are tested with &.
inline constexpr auto WHDR_BEGINLOOP_ = WHDR_BEGINLOOP;
inline constexpr auto WHDR_DONE_ = WHDR_DONE;
inline constexpr auto WHDR_ENDLOOP_ = WHDR_ENDLOOP;
inline constexpr auto WHDR_INQUEUE_ = WHDR_INQUEUE;
inline constexpr auto WHDR_PREPARED_ = WHDR_PREPARED;
// The message numbers are copied one by one because a macro ignores namespaces: with WM_CHAR still
// defined, platform::WM_CHAR would be rewritten to platform::0x0102 and fail to compile.
inline constexpr auto WM_CHAR_ = WM_CHAR;
inline constexpr auto WM_CLOSE_ = WM_CLOSE;
inline constexpr auto WM_ERASEBKGND_ = WM_ERASEBKGND;
inline constexpr auto WM_DROPFILES_ = WM_DROPFILES;
inline constexpr auto WM_KEYDOWN_ = WM_KEYDOWN;
inline constexpr auto WM_KEYUP_ = WM_KEYUP;
inline constexpr auto WM_LBUTTONDBLCLK_ = WM_LBUTTONDBLCLK;
inline constexpr auto WM_LBUTTONDOWN_ = WM_LBUTTONDOWN;
inline constexpr auto WM_LBUTTONUP_ = WM_LBUTTONUP;
inline constexpr auto WM_MBUTTONDBLCLK_ = WM_MBUTTONDBLCLK;
inline constexpr auto WM_MBUTTONDOWN_ = WM_MBUTTONDOWN;
inline constexpr auto WM_MBUTTONUP_ = WM_MBUTTONUP;
inline constexpr auto WM_MOUSELEAVE_ = WM_MOUSELEAVE;
inline constexpr auto WM_MOUSEMOVE_ = WM_MOUSEMOVE;
inline constexpr auto WM_NCPAINT_ = WM_NCPAINT;
inline constexpr auto WM_PAINT_ = WM_PAINT;
inline constexpr auto WM_QUIT_ = WM_QUIT;
inline constexpr auto WM_RBUTTONDBLCLK_ = WM_RBUTTONDBLCLK;
inline constexpr auto WM_RBUTTONDOWN_ = WM_RBUTTONDOWN;
inline constexpr auto WM_RBUTTONUP_ = WM_RBUTTONUP;
inline constexpr auto WM_SIZE_ = WM_SIZE;
inline constexpr auto WM_SYSCHAR_ = WM_SYSCHAR;
inline constexpr auto WM_SYSCOMMAND_ = WM_SYSCOMMAND;
}  // namespace platform::win32::sys_macro_values

#undef COLOR_BTNFACE
#undef COLOR_BTNHIGHLIGHT
#undef COLOR_BTNSHADOW
#undef COLOR_BTNTEXT
#undef COLOR_WINDOW
#undef COLOR_WINDOWTEXT
#undef DT_BOTTOM
#undef DT_CALCRECT
#undef DT_CENTER
#undef DT_LEFT
#undef DT_NOCLIP
#undef DT_RIGHT
#undef DT_SINGLELINE
#undef DT_TOP
#undef DT_VCENTER
#undef MK_CONTROL
#undef MK_LBUTTON
#undef MK_MBUTTON
#undef MK_RBUTTON
#undef MK_SHIFT
#undef MM_WIM_CLOSE
#undef MM_WIM_DATA
#undef MM_WIM_OPEN
#undef MM_WOM_CLOSE
#undef MM_WOM_DONE
#undef MM_WOM_OPEN
#undef SC_CLOSE
#undef SC_MINIMIZE
#undef SC_MOVE
#undef SIZE_MINIMIZED
#undef SIZE_RESTORED
#undef WAVE_FORMAT_PCM
#undef WAVE_MAPPER
#undef WHDR_BEGINLOOP
#undef WHDR_DONE
#undef WHDR_ENDLOOP
#undef WHDR_INQUEUE
#undef WHDR_PREPARED
#undef WM_CHAR
#undef WM_CLOSE
#undef WM_ERASEBKGND
#undef WM_DROPFILES
#undef WM_KEYDOWN
#undef WM_KEYUP
#undef WM_LBUTTONDBLCLK
#undef WM_LBUTTONDOWN
#undef WM_LBUTTONUP
#undef WM_MBUTTONDBLCLK
#undef WM_MBUTTONDOWN
#undef WM_MBUTTONUP
#undef WM_MOUSELEAVE
#undef WM_MOUSEMOVE
#undef WM_NCPAINT
#undef WM_PAINT
#undef WM_QUIT
#undef WM_RBUTTONDBLCLK
#undef WM_RBUTTONDOWN
#undef WM_RBUTTONUP
#undef WM_SIZE
#undef WM_SYSCHAR
#undef WM_SYSCOMMAND
#undef CreateWindow
#undef DrawText
#undef SendMessage
#undef TextOut
#undef RGB
#undef PALETTERGB
#undef GetRValue
#undef GetGValue
#undef GetBValue
#undef near
#undef far
#undef small

namespace platform::win32::sys {
// From here on the names are plain identifiers that obey scope. The initialiser reads the stored
// copy, since the macro no longer exists, and auto carries over the type deduced there. Inline
// lets every source file that includes the header share one definition.
inline constexpr auto COLOR_BTNFACE = sys_macro_values::COLOR_BTNFACE_;
inline constexpr auto COLOR_BTNHIGHLIGHT = sys_macro_values::COLOR_BTNHIGHLIGHT_;
inline constexpr auto COLOR_BTNSHADOW = sys_macro_values::COLOR_BTNSHADOW_;
inline constexpr auto COLOR_BTNTEXT = sys_macro_values::COLOR_BTNTEXT_;
inline constexpr auto COLOR_WINDOW = sys_macro_values::COLOR_WINDOW_;
inline constexpr auto COLOR_WINDOWTEXT = sys_macro_values::COLOR_WINDOWTEXT_;
// These stay usable as flags in constant expressions: DT_CENTER | DT_VCENTER | DT_SINGLELINE is
// 0x01 | 0x04 | 0x20 = 0x25. GDI honours DT_VCENTER and DT_BOTTOM only together with
// DT_SINGLELINE.
inline constexpr auto DT_BOTTOM = sys_macro_values::DT_BOTTOM_;
inline constexpr auto DT_CALCRECT = sys_macro_values::DT_CALCRECT_;
inline constexpr auto DT_CENTER = sys_macro_values::DT_CENTER_;
inline constexpr auto DT_LEFT = sys_macro_values::DT_LEFT_;
inline constexpr auto DT_NOCLIP = sys_macro_values::DT_NOCLIP_;
inline constexpr auto DT_RIGHT = sys_macro_values::DT_RIGHT_;
inline constexpr auto DT_SINGLELINE = sys_macro_values::DT_SINGLELINE_;
inline constexpr auto DT_TOP = sys_macro_values::DT_TOP_;
inline constexpr auto DT_VCENTER = sys_macro_values::DT_VCENTER_;
inline constexpr auto MK_CONTROL = sys_macro_values::MK_CONTROL_;
inline constexpr auto MK_LBUTTON = sys_macro_values::MK_LBUTTON_;
inline constexpr auto MK_MBUTTON = sys_macro_values::MK_MBUTTON_;
inline constexpr auto MK_RBUTTON = sys_macro_values::MK_RBUTTON_;
inline constexpr auto MK_SHIFT = sys_macro_values::MK_SHIFT_;
// Qualify these with sys:: when handling what winmm sends, so the comparison uses the system's
// number whatever the platform layer gives its own constant of that name.
inline constexpr auto MM_WIM_CLOSE = sys_macro_values::MM_WIM_CLOSE_;
inline constexpr auto MM_WIM_DATA = sys_macro_values::MM_WIM_DATA_;
inline constexpr auto MM_WIM_OPEN = sys_macro_values::MM_WIM_OPEN_;
inline constexpr auto MM_WOM_CLOSE = sys_macro_values::MM_WOM_CLOSE_;
inline constexpr auto MM_WOM_DONE = sys_macro_values::MM_WOM_DONE_;
inline constexpr auto MM_WOM_OPEN = sys_macro_values::MM_WOM_OPEN_;
inline constexpr auto SC_CLOSE = sys_macro_values::SC_CLOSE_;
inline constexpr auto SC_MINIMIZE = sys_macro_values::SC_MINIMIZE_;
inline constexpr auto SC_MOVE = sys_macro_values::SC_MOVE_;
inline constexpr auto SIZE_MINIMIZED = sys_macro_values::SIZE_MINIMIZED_;
// SIZE_RESTORED is 0, an ordinary value of WM_SIZE's wParam and not a flag, so compare it with ==.
inline constexpr auto SIZE_RESTORED = sys_macro_values::SIZE_RESTORED_;
inline constexpr auto WAVE_FORMAT_PCM = sys_macro_values::WAVE_FORMAT_PCM_;
inline constexpr auto WAVE_MAPPER = sys_macro_values::WAVE_MAPPER_;
inline constexpr auto WHDR_BEGINLOOP = sys_macro_values::WHDR_BEGINLOOP_;
inline constexpr auto WHDR_DONE = sys_macro_values::WHDR_DONE_;
inline constexpr auto WHDR_ENDLOOP = sys_macro_values::WHDR_ENDLOOP_;
inline constexpr auto WHDR_INQUEUE = sys_macro_values::WHDR_INQUEUE_;
inline constexpr auto WHDR_PREPARED = sys_macro_values::WHDR_PREPARED_;
// Use the sys:: names for messages that come from or go to Windows and the platform:: names for
// the program's own loop. Win32Environment's router shows the crossing: it compares with
// sys::WM_QUIT and posts platform::WM_QUIT.
inline constexpr auto WM_CHAR = sys_macro_values::WM_CHAR_;
inline constexpr auto WM_CLOSE = sys_macro_values::WM_CLOSE_;
inline constexpr auto WM_ERASEBKGND = sys_macro_values::WM_ERASEBKGND_;
inline constexpr auto WM_DROPFILES = sys_macro_values::WM_DROPFILES_;
inline constexpr auto WM_KEYDOWN = sys_macro_values::WM_KEYDOWN_;
inline constexpr auto WM_KEYUP = sys_macro_values::WM_KEYUP_;
inline constexpr auto WM_LBUTTONDBLCLK = sys_macro_values::WM_LBUTTONDBLCLK_;
inline constexpr auto WM_LBUTTONDOWN = sys_macro_values::WM_LBUTTONDOWN_;
inline constexpr auto WM_LBUTTONUP = sys_macro_values::WM_LBUTTONUP_;
inline constexpr auto WM_MBUTTONDBLCLK = sys_macro_values::WM_MBUTTONDBLCLK_;
inline constexpr auto WM_MBUTTONDOWN = sys_macro_values::WM_MBUTTONDOWN_;
inline constexpr auto WM_MBUTTONUP = sys_macro_values::WM_MBUTTONUP_;
inline constexpr auto WM_MOUSELEAVE = sys_macro_values::WM_MOUSELEAVE_;
inline constexpr auto WM_MOUSEMOVE = sys_macro_values::WM_MOUSEMOVE_;
inline constexpr auto WM_NCPAINT = sys_macro_values::WM_NCPAINT_;
inline constexpr auto WM_PAINT = sys_macro_values::WM_PAINT_;
inline constexpr auto WM_QUIT = sys_macro_values::WM_QUIT_;
inline constexpr auto WM_RBUTTONDBLCLK = sys_macro_values::WM_RBUTTONDBLCLK_;
inline constexpr auto WM_RBUTTONDOWN = sys_macro_values::WM_RBUTTONDOWN_;
inline constexpr auto WM_RBUTTONUP = sys_macro_values::WM_RBUTTONUP_;
inline constexpr auto WM_SIZE = sys_macro_values::WM_SIZE_;
inline constexpr auto WM_SYSCHAR = sys_macro_values::WM_SYSCHAR_;
inline constexpr auto WM_SYSCOMMAND = sys_macro_values::WM_SYSCOMMAND_;

// A GDI colour reference (what RGB made).
inline constexpr COLORREF Rgb(unsigned red, unsigned green, unsigned blue) {
  // Red goes in the lowest byte and blue in the third, the reverse of the usual 0xRRGGBB:
  // Rgb(0x12, 0x34, 0x56) is 0x12 | 0x3400 | 0x560000 = 0x563412. Each mask keeps a component out
  // of its neighbours, so a value over 255 wraps (256 becomes 0) and is not clamped. The top byte
  // stays zero, which GDI reads as a plain colour.
  return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

}  // namespace platform::win32::sys
