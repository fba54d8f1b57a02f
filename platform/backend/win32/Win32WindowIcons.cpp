// A window's icons: the program's RGBA images made into the system's big and small icon.
#include <cstdint>
#include <cstdlib>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32Window.h"
#include "platform/backend/win32/Win32WindowSystem.h"

namespace platform::win32 {

namespace {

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

}  // namespace platform::win32
