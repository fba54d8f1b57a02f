// A borderless window's shape: the program's rectangles as the window's region.
#include <cstdint>
#include <vector>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32Window.h"
#include "platform/backend/win32/Win32WindowSystem.h"
#include "platform/services/ScaledImage.h"

namespace platform::win32 {

void Win32WindowSystem::ApplyShape(Window& w) {
  if (w.Handle == nullptr) {
    return;  // shaped when it is made
  }
  // Only a window without a frame is shaped; the shape is in window coordinates, which for
  // such a window are the client's.
  if (!w.Borderless || w.Shape.empty()) {
    if (w.HasRegion) {
      SetWindowRgn(w.Handle, nullptr, TRUE);
      w.HasRegion = false;
    }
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
  } else {
    w.HasRegion = true;
  }
}

void Win32WindowSystem::SetShape(NativeWindowId window, const std::vector<TRect>& rects) {
  if (Window* w = Get(window)) {
    w->Shape = rects;
    ApplyShape(*w);
  }
}

}  // namespace platform::win32
