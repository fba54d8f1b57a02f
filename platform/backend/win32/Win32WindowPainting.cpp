// A window's picture: the image presented kept in the program's pixels and shown, at the display
// scale, in the bitmap that WM_PAINT copies from.
#include <cstddef>
#include <cstdint>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32Window.h"
#include "platform/backend/win32/Win32WindowSystem.h"
#include "platform/services/ScaledImage.h"

namespace platform::win32 {

void FreeBitmap(Win32WindowSystem::Window& w) {
  if (w.BitmapDc != nullptr) {
    // A bitmap still selected into a DC cannot be deleted.
    SelectObject(w.BitmapDc, w.BitmapDcDefault);
    DeleteDC(w.BitmapDc);
    w.BitmapDc = nullptr;
    w.BitmapDcDefault = nullptr;
  }
  if (w.Bitmap != nullptr) {
    DeleteObject(w.Bitmap);
    w.Bitmap = nullptr;
  }
  w.Bits = nullptr;
}

void Win32WindowSystem::MakeBitmap(Window& w) {
  FreeBitmap(w);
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
  if (w.Bitmap != nullptr) {
    w.BitmapDc = CreateCompatibleDC(nullptr);
    if (w.BitmapDc != nullptr) {
      w.BitmapDcDefault = SelectObject(w.BitmapDc, w.Bitmap);
    }
    if (w.BitmapDc == nullptr || w.BitmapDcDefault == nullptr) {
      FreeBitmap(w);  // nothing to paint from: the window stays as the system draws it
    }
  }
  w.Bits = w.Bitmap != nullptr ? static_cast<uint32_t*>(bits) : nullptr;
  // The image is made by the first Present; until then the bitmap's zeros stand for it.
  if (!w.Image.IsEmpty() && (w.Image.Width() != w.Width || w.Image.Height() != w.Height)) {
    w.Image.Resize(w.Width, w.Height);
  }
}

void Win32WindowSystem::Paint(Window& w, const TRect& area, bool now) {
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
  GdiFlush();  // a copy from the bitmap the system may still hold queued is done first
  const int stride = w.Width * scale_;
  for (int y = 0; y < part.Height(); ++y) {
    const uint32_t* from = image->Data() + static_cast<ptrdiff_t>(part.Top + y) * image->Width();
    uint32_t* to = w.Bits + static_cast<ptrdiff_t>(shown.Top + y) * stride + shown.Left;
    for (int x = 0; x < part.Width(); ++x) {
      uint32_t p = from[part.Left + x];  // 0x00BBGGRR: red and blue trade places
      to[x] = ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
    }
  }
  if (w.Handle == nullptr) {
    return;  // a window not yet made paints all of its bitmap when it is
  }
  HDC target = now && w.BitmapDc != nullptr ? GetDC(w.Handle) : nullptr;
  if (target == nullptr) {
    RECT dirty{shown.Left, shown.Top, shown.Right, shown.Bottom};
    InvalidateRect(w.Handle, &dirty, FALSE);
    return;
  }
  // Copied straight onto the window: through WM_PAINT each change (many a second while the
  // trace runs) would cost the system an invalidation, an update region and a caret round.
  BitBlt(target, shown.Left, shown.Top, shown.Width(), shown.Height(), w.BitmapDc, shown.Left,
         shown.Top, SRCCOPY);
  ReleaseDC(w.Handle, target);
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
  // Shown now, not when the queue is next empty: the picture keeps pace with the tick.
  Paint(*w, changed, true);
}

}  // namespace platform::win32
