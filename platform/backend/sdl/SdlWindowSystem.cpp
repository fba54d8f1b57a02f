#include "platform/backend/sdl/SdlWindowSystem.h"

#include <SDL_shape.h>

#include <algorithm>
#include <string_view>

#include "platform/backend/sdl/SdlHints.h"
#include "platform/backend/sdl/WaylandOutputScale.h"
#include "platform/backend/sdl/X11Pointer.h"
#include "platform/backend/sdl/X11WindowHints.h"
#include "platform/services/Messages.h"
#include "platform/services/ScaledImage.h"

namespace platform::sdl {

namespace {

SDL_Rect ToSdl(const TRect& r) {
  return {r.Left, r.Top, r.Width(), r.Height()};
}

}  // namespace

// False as well while SDL's video is not started, as the driver name is null then.
bool SdlWindowSystem::Wayland() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::string_view(driver) == "wayland";
}

SdlWindowSystem::SdlWindowSystem(int scale, FontEngine* sharpText, int surfaceScale)
    : scale_(std::max(scale, 1)), sharpText_(sharpText) {
  if (surfaceScale > 1 && scale_ % surfaceScale == 0 && Wayland()) {
    surfaceScale_ = surfaceScale;
  }
  pointScale_ = scale_ / surfaceScale_;
  // Wayland has no shaped windows: the parts outside the shape are transparent instead.
  if (Wayland()) {
    TransparentCanvas::PrepareTransparentWindows();
  } else {
    KeepShapedWindowsShaped();
  }
  // A press on a window that has no focus yet is still a press.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Files dropped on our windows, shaped ones too, as one begin, the files and one complete.
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
  SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
}

SdlWindowSystem::~SdlWindowSystem() {
  for (auto& [id, window] : windows_) {
    Close(window);
  }
  for (SDL_Window* window : retired_) {
    SDL_DestroyWindow(window);
  }
  SDL_SetCursor(SDL_GetDefaultCursor());
  for (auto& [shape, cursor] : cursors_) {
    SDL_FreeCursor(cursor);
  }
}

// The pointer stays good while other windows come and go, since map entries do not move; it ends
// when this window is destroyed.
SdlWindowSystem::Window* SdlWindowSystem::Get(NativeWindowId window) {
  auto it = windows_.find(window);
  return it != windows_.end() ? &it->second : nullptr;
}

SdlWindowSystem::Window* SdlWindowSystem::FindSdl(Uint32 sdlId, NativeWindowId* id) {
  for (auto& [key, window] : windows_) {
    // The handle is checked too, because Close leaves the old SdlId in the record.
    if (window.Handle != nullptr && window.SdlId == sdlId) {
      if (id != nullptr) {
        *id = key;
      }
      return &window;
    }
  }
  return nullptr;
}

// Null both for an unknown id and for a window not opened yet. Ids start at 1, so an Owner of 0
// finds nothing here.
SDL_Window* SdlWindowSystem::NativeHandle(NativeWindowId window) const {
  auto it = windows_.find(window);
  return it != windows_.end() ? it->second.Handle : nullptr;
}

bool SdlWindowSystem::Open(Window& w) {
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (Wayland()) {
    // Made for GL from the start: SDL would make the window again for the renderer (and the
    // decoration library then draws over a window that is gone).
    flags |= SDL_WINDOW_OPENGL;
  }
  if (NativeHandle(w.Owner) != nullptr) {
    flags |= SDL_WINDOW_SKIP_TASKBAR;  // the owner's entry stands for it
  }
  if (w.Borderless && !Wayland()) {
    // Shaped windows take unsigned coordinates and start off screen; the position is set once
    // the shape is (ApplyShape).
    w.Handle = SDL_CreateShapedWindow(
        w.Title.c_str(), 0, 0, static_cast<unsigned>(w.Width * scale_),
        static_cast<unsigned>(w.Height * scale_), flags | SDL_WINDOW_BORDERLESS);
    w.Shaped = w.Handle != nullptr;
    if (w.Handle == nullptr) {
      // No shape support: a plain borderless window.
      w.Handle =
          SDL_CreateWindow(w.Title.c_str(), w.Left * scale_, w.Top * scale_, w.Width * scale_,
                           w.Height * scale_, flags | SDL_WINDOW_BORDERLESS);
    }
  } else if (w.Borderless) {
    // Wayland shapes no windows. (SDL's try would make a window and drop it again, and the
    // decoration library can call back into the dropped one.)
    w.Shaped = false;
    w.Handle = SDL_CreateWindow(w.Title.c_str(), w.Left * scale_, w.Top * scale_, w.Width * scale_,
                                w.Height * scale_, flags | SDL_WINDOW_BORDERLESS);
  } else {
    w.Shaped = false;
    // On Wayland above scale 1 a window with a frame is sized in the compositor's points, and
    // SDL gives it pixels to match: the decoration library draws its frame to the size SDL
    // holds, which must be the one the compositor shows.
    w.Dense = Wayland() && surfaceScale_ > 1;
    if (w.Dense) {
      flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    }
    const int units = SdlUnits(w);
    w.Handle = SDL_CreateWindow(w.Title.c_str(), w.Left * units, w.Top * units, w.Width * units,
                                w.Height * units, flags);
  }
  if (w.Handle == nullptr) {
    return false;
  }
  w.SdlId = SDL_GetWindowID(w.Handle);
  if (Wayland()) {
    w.Canvas = TransparentCanvas::Make(w.Handle, w.Width * scale_, w.Height * scale_);
  }
  if (surfaceScale_ > 1 && !w.Dense) {
    SetWaylandBufferScale(w.Handle, surfaceScale_);
  }
  ApplyOwner(w);
  ApplyMoveHitTest(w);
  ApplyShape(w);
  SDL_SetWindowPosition(w.Handle, w.Left * SdlUnits(w), w.Top * SdlUnits(w));
  ApplyIcon(w);
  if (w.Visible) {
    SDL_ShowWindow(w.Handle);
  }
  return true;
}

void SdlWindowSystem::Close(Window& w) {
  w.Canvas.reset();  // its renderer goes before the window
  if (w.Handle == nullptr) {
    return;
  }
  if (Wayland()) {
    // SDL 2.26 with the Wayland decoration library calls back into a window after destroying
    // it (a crash once a window has closed). Hidden, the window it calls back into still is;
    // they all go with the window system.
    SDL_HideWindow(w.Handle);
    retired_.push_back(w.Handle);
  } else {
    SDL_DestroyWindow(w.Handle);
  }
  w.Handle = nullptr;
}

NativeWindowId SdlWindowSystem::CreateWindow(const WindowParams& params) {
  Window w;
  w.Target = params.Target;
  w.Borderless = params.Borderless;
  w.Dialog = params.Dialog;
  w.Owner = params.Owner;
  w.Left = params.Left;
  w.Top = params.Top;
  // At least 1 each way, as here and in Resize, so the sizes multiplied by scale_ for SDL are
  // never zero.
  w.Width = std::max(params.Width, 1);
  w.Height = std::max(params.Height, 1);
  w.Title = params.Title;
  w.MovesWindowAt = params.MovesWindowAt;
  // The SDL window is made when the window is first shown: one that never shows (a form kept
  // hidden) costs no system window, surface or round trips.
  NativeWindowId id = nextId_++;
  windows_.emplace(id, std::move(w));
  return id;
}

void SdlWindowSystem::DestroyWindow(NativeWindowId window) {
  if (Window* w = Get(window)) {
    Close(*w);
    windows_.erase(window);
  }
  // A window that is gone must not stay noted as the last one pressed; 0 stands for none.
  if (pressed_ == window) {
    pressed_ = 0;
  }
}

bool SdlWindowSystem::Blit(Window& w, const PixelBuffer& source, const TRect& area) {
  SDL_Surface* target = w.Canvas == nullptr ? SDL_GetWindowSurface(w.Handle) : nullptr;
  if (target == nullptr && w.Canvas == nullptr) {
    return false;
  }
  TRect clip = Intersect(area, source.BoundsRect());
  if (clip.IsEmpty()) {
    return true;
  }
  const PixelBuffer* image = &source;
  TRect part = clip;
  PixelBuffer scaled;
  if (scale_ > 1) {
    scaled = ScaledArea(source, clip, scale_, sharpText_);
    image = &scaled;
    part = scaled.BoundsRect();
  }
  if (w.Canvas != nullptr) {
    TRect shown = ScaledRect(clip, scale_);
    w.Canvas->Draw(*image, part, shown.Left, shown.Top);
    w.Canvas->Present();
    return true;
  }
  // SDL only reads through the surface it is given.
  SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(image->Data()),
                                                         image->Width(), image->Height(), 32,
                                                         image->Pitch(), SDL_PIXELFORMAT_XBGR8888);
  if (from == nullptr) {
    return false;
  }
  SDL_Rect rect = ToSdl(part);
  SDL_Rect shown = ToSdl(ScaledRect(clip, scale_));
  SDL_Rect to = shown;
  SDL_BlitSurface(from, &rect, target, &to);
  SDL_FreeSurface(from);
  SDL_UpdateWindowSurfaceRects(w.Handle, &shown, 1);
  return true;
}

void SdlWindowSystem::Refresh(Window& w) {
  if (w.Handle == nullptr) {
    return;
  }
  if (!w.Pending.IsEmpty()) {
    if (Blit(w, w.Pending, w.Pending.BoundsRect())) {
      w.Pending = PixelBuffer();
    }
    return;
  }
  if (w.Canvas != nullptr) {
    w.Canvas->Present();
    return;
  }
  SDL_UpdateWindowSurface(w.Handle);
}

void SdlWindowSystem::KeepImage(Window& w) {
  if (w.Handle == nullptr || !w.Pending.IsEmpty()) {
    return;
  }
  if (w.Canvas != nullptr) {
    w.Pending = PixelBuffer(w.Width, w.Height);
    for (int y = 0; y < w.Height; ++y) {
      for (int x = 0; x < w.Width; ++x) {
        w.Pending.Set(x, y, w.Canvas->Image().At(x * scale_, y * scale_));
      }
    }
    return;
  }
  PixelBuffer kept;
  if (ReadSurface(w, kept)) {
    w.Pending = std::move(kept);
  }
}

bool SdlWindowSystem::ReadSurface(Window& w, PixelBuffer& image) {
  SDL_Surface* surface = SDL_GetWindowSurface(w.Handle);
  if (surface == nullptr || SDL_LockSurface(surface) != 0) {
    return false;
  }
  PixelBuffer shown(surface->w, surface->h);
  bool read =
      SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                        surface->pitch, SDL_PIXELFORMAT_XBGR8888, shown.Data(), shown.Pitch()) == 0;
  SDL_UnlockSurface(surface);
  if (!read) {
    return false;
  }
  if (scale_ == 1 && shown.Width() == w.Width && shown.Height() == w.Height) {
    image = std::move(shown);
    return true;
  }
  // Kept in the program's pixels: one of each block.
  PixelBuffer kept(w.Width, w.Height);
  for (int y = 0; y < w.Height; ++y) {
    for (int x = 0; x < w.Width; ++x) {
      kept.Set(x, y, shown.At(x * scale_, y * scale_));
    }
  }
  image = std::move(kept);
  return true;
}

bool SdlWindowSystem::KeepsPresented(NativeWindowId window) {
  // Above scale 1 the surface holds blocks and sharper text, not the program's pixels; the
  // transparent canvas (Wayland) holds them scaled too.
  const Window* w = Get(window);
  return w != nullptr && scale_ == 1 && (w->Handle != nullptr ? w->Canvas == nullptr : !Wayland());
}

bool SdlWindowSystem::ReadPresented(NativeWindowId window, PixelBuffer& image) {
  Window* w = Get(window);
  if (w == nullptr || !KeepsPresented(window)) {
    return false;
  }
  if (!w->Pending.IsEmpty()) {
    image = w->Pending;
    return true;
  }
  if (w->Handle == nullptr) {
    return false;
  }
  // A surface of another size is one SDL made anew: what was presented went with the old.
  SDL_Surface* surface = SDL_GetWindowSurface(w->Handle);
  if (surface == nullptr || surface->w != w->Width || surface->h != w->Height) {
    return false;
  }
  return ReadSurface(*w, image);
}

// Draws at once when the window is open and nothing waits. Otherwise the new pixels are merged
// into Pending first, so that an older waiting image cannot later cover them.
void SdlWindowSystem::Present(NativeWindowId window, const PixelBuffer& pixels, const TRect& area) {
  Window* w = Get(window);
  if (w == nullptr) {
    return;
  }
  if (w->Handle != nullptr && w->Pending.IsEmpty()) {
    Blit(*w, pixels, area);
    return;
  }
  // An empty Pending differs in size as well, so the first image before a Show is kept whole,
  // whatever `area` says. Later ones of the same size bring only their area.
  if (w->Pending.Width() != pixels.Width() || w->Pending.Height() != pixels.Height()) {
    w->Pending = pixels;
  } else {
    w->Pending.CopyFrom(pixels, area, area.Left, area.Top, w->Pending.BoundsRect());
    w->Pending.SetTextRuns(pixels.TextRuns());  // those that no longer stand are passed over
  }
  // Does nothing without an SDL window; the image then waits for Show.
  Refresh(*w);
}

void SdlWindowSystem::ApplyWaylandShape(Window& w) {
  std::vector<TRect> shape;
  if (w.Borderless) {
    for (const TRect& r : w.Shape) {
      TRect part = Intersect(r, Bounds(0, 0, w.Width, w.Height));
      if (!part.IsEmpty()) {
        shape.push_back(part);
      }
    }
    if (!w.Shape.empty() && shape.empty()) {
      shape.push_back(TRect{});  // a shape that leaves nothing: nothing shows
    }
  }
  w.Canvas->SetShape(ScaledRects(shape, scale_));
  if (!inputRegionTried_) {
    inputRegionTried_ = true;
    inputRegion_ = WaylandInputRegion::Bind(w.Handle);
  }
  if (inputRegion_ != nullptr) {
    // The surface counts in points, pointScale_ to each of the program's pixels.
    inputRegion_->Set(w.Handle, ScaledRects(shape, pointScale_));
  }
}

void SdlWindowSystem::ApplyShape(Window& w) {
  if (w.Canvas != nullptr && w.Handle != nullptr) {
    ApplyWaylandShape(w);
    Refresh(w);  // the new parts show, and the surface's commit takes the input region
    return;
  }
  if (!w.Shaped || w.Handle == nullptr) {
    return;
  }
  SDL_Surface* mask = SDL_CreateRGBSurfaceWithFormat(0, w.Width * scale_, w.Height * scale_, 32,
                                                     SDL_PIXELFORMAT_RGBA32);
  if (mask == nullptr) {
    return;
  }
  Uint32 opaque = SDL_MapRGBA(mask->format, 255, 255, 255, 255);
  SDL_FillRect(mask, nullptr, SDL_MapRGBA(mask->format, 0, 0, 0, 0));
  if (w.Shape.empty()) {
    SDL_FillRect(mask, nullptr, opaque);
  } else {
    for (const TRect& r : w.Shape) {
      SDL_Rect rect = ToSdl(ScaledRect(Intersect(r, Bounds(0, 0, w.Width, w.Height)), scale_));
      if (rect.w > 0 && rect.h > 0) {
        SDL_FillRect(mask, &rect, opaque);
      }
    }
  }
  SDL_WindowShapeMode mode;
  mode.mode = ShapeModeBinarizeAlpha;
  mode.parameters.binarizationCutoff = 128;
  SDL_SetWindowShape(w.Handle, mask, &mode);
  SDL_FreeSurface(mask);
  // The first shape moves a shaped window from its off-screen start: put it where it belongs.
  SDL_SetWindowPosition(w.Handle, w.Left * scale_, w.Top * scale_);
}

void SdlWindowSystem::SetShape(NativeWindowId window, const std::vector<TRect>& rects) {
  if (Window* w = Get(window)) {
    // Stored even if the window is bordered or not open, so that Open can apply it when a shaped
    // window is made.
    w->Shape = rects;
    ApplyShape(*w);
  }
}

void SdlWindowSystem::SetBorderless(NativeWindowId window, bool borderless) {
  Window* w = Get(window);
  if (w == nullptr || w->Borderless == borderless) {
    return;
  }
  // Only a window created borderless can be shaped: make it again as the other kind.
  w->Borderless = borderless;
  if (w->Handle == nullptr) {
    return;  // made as the right kind when first shown
  }
  // The order matters: the image is read before Close takes the surface away, and drawn after Open
  // has made the new one. If Open fails, the image stays in Pending for a later Show.
  KeepImage(*w);
  Close(*w);
  Open(*w);
  Refresh(*w);
  if (w->Handle != nullptr && w->Cursor != crDefault) {
    SDL_SetCursor(SystemCursor(w->Cursor));
  }
}

void SdlWindowSystem::SetTitle(NativeWindowId window, const std::string& title) {
  if (Window* w = Get(window)) {
    w->Title = title;
    if (w->Handle != nullptr) {
      SDL_SetWindowTitle(w->Handle, title.c_str());
    }
  }
}

void SdlWindowSystem::Move(NativeWindowId window, int left, int top) {
  if (Window* w = Get(window)) {
    w->Left = left;
    w->Top = top;
    if (w->Handle != nullptr) {
      SDL_SetWindowPosition(w->Handle, left * SdlUnits(*w), top * SdlUnits(*w));
    }
  }
}

void SdlWindowSystem::Resize(NativeWindowId window, int width, int height) {
  Window* w = Get(window);
  if (w == nullptr) {
    return;
  }
  w->Width = std::max(width, 1);
  w->Height = std::max(height, 1);
  if (w->Handle == nullptr) {
    return;
  }
  KeepImage(*w);  // a new size gives the window a new, blank surface
  SDL_SetWindowSize(w->Handle, w->Width * SdlUnits(*w), w->Height * SdlUnits(*w));
  if (w->Canvas != nullptr && !w->Canvas->Resize(w->Width * scale_, w->Height * scale_)) {
    w->Canvas.reset();  // the window surface, as a window without one
  }
  w->Pending.Resize(w->Width, w->Height);
  ApplyShape(*w);
}

// The first call is what makes the SDL window. Refresh comes last, to bring out anything presented
// before there was a surface.
void SdlWindowSystem::Show(NativeWindowId window) {
  Window* w = Get(window);
  if (w == nullptr) {
    return;
  }
  if (w->Handle == nullptr && !Open(*w)) {
    return;
  }
  w->Visible = true;
  SDL_ShowWindow(w->Handle);
  SDL_RaiseWindow(w->Handle);
  Refresh(*w);
}

void SdlWindowSystem::Hide(NativeWindowId window) {
  if (Window* w = Get(window); w != nullptr && w->Handle != nullptr) {
    w->Visible = false;
    SDL_HideWindow(w->Handle);
    // The window it belongs to takes the focus back, as from a closing dialog box: without
    // a window manager the focus would otherwise go to no window, and the keys with it.
    if (Window* owner = Get(w->Owner); owner != nullptr && owner->Visible && owner->Handle) {
      SDL_RaiseWindow(owner->Handle);
      SDL_SetWindowInputFocus(owner->Handle);  // where no window manager does it
    }
  }
}

void SdlWindowSystem::Minimize(NativeWindowId window) {
  if (Window* w = Get(window); w != nullptr && w->Handle != nullptr) {
    SDL_MinimizeWindow(w->Handle);
  }
}

void SdlWindowSystem::Restore(NativeWindowId window) {
  if (Window* w = Get(window); w != nullptr && w->Handle != nullptr) {
    SDL_RestoreWindow(w->Handle);
    Refresh(*w);
  }
}

// Maps the program's cursor to an SDL shape, the arrow for those not listed. Cursors are cached by
// SDL shape, so crDrag and crSizeAll share one. The cache owns them until the destructor, and
// callers must not free them. A failed creation gives null and is not cached, so it is tried
// again.
SDL_Cursor* SdlWindowSystem::SystemCursor(TCursor cursor) {
  SDL_SystemCursor shape = SDL_SYSTEM_CURSOR_ARROW;
  switch (cursor) {
    case crHandPoint:
      shape = SDL_SYSTEM_CURSOR_HAND;
      break;
    case crHourGlass:
      shape = SDL_SYSTEM_CURSOR_WAIT;
      break;
    case crDrag:
    case crSizeAll:
      shape = SDL_SYSTEM_CURSOR_SIZEALL;
      break;
    case crIBeam:
      shape = SDL_SYSTEM_CURSOR_IBEAM;
      break;
    case crCross:
      shape = SDL_SYSTEM_CURSOR_CROSSHAIR;
      break;
    case crNo:
      shape = SDL_SYSTEM_CURSOR_NO;
      break;
    default:
      break;
  }
  auto it = cursors_.find(shape);
  if (it != cursors_.end()) {
    return it->second;
  }
  SDL_Cursor* made = SDL_CreateSystemCursor(shape);
  if (made != nullptr) {
    cursors_[shape] = made;
  }
  return made;
}

void SdlWindowSystem::SetCursor(NativeWindowId window, TCursor cursor) {
  Window* w = Get(window);
  if (w == nullptr) {
    return;
  }
  w->Cursor = cursor;
  // SDL has one cursor; it belongs to the window under the pointer.
  SDL_Window* focus = SDL_GetMouseFocus();
  // Also set when the pointer is over none of the program's windows. Over another of them, the
  // cursor is only remembered in the record.
  if (focus == nullptr || focus == w->Handle) {
    if (SDL_Cursor* c = SystemCursor(cursor)) {
      SDL_SetCursor(c);
    }
  }
}

void SdlWindowSystem::ApplyOwner(Window& w) {
  if (w.Dialog) {
    MarkX11Dialog(w.Handle);
  }
  // Transient for its owner: it stays above it, and goes with it.
  if (SDL_Window* owner = NativeHandle(w.Owner)) {
    SDL_SetWindowModalFor(w.Handle, owner);
  }
}

void SdlWindowSystem::ApplyMoveHitTest(Window& w) {
  // Only Wayland keeps the program from placing its windows; elsewhere TForm's drag moves them.
  if (!w.MovesWindowAt || !Wayland()) {
    return;
  }
  // Asked on each press, at a point of the window as shown; a draggable point starts the
  // compositor's move.
  SDL_SetWindowHitTest(
      w.Handle,
      [](SDL_Window* handle, const SDL_Point* point, void* data) {
        auto* self = static_cast<SdlWindowSystem*>(data);
        // The record is looked up by SDL id at each press instead of being held by the callback,
        // and a window no longer found gives a normal hit. `this` is held, which works because the
        // destructor closes the windows first.
        const Window* window = self->FindSdl(SDL_GetWindowID(handle), nullptr);
        // The point comes in compositor points, so pointScale_ divides it, not scale_. At scale 4
        // with surface scale 2, point (30, 10) is the program's pixel (15, 5).
        TPoint client{UnscaledCoordinate(point->x, self->pointScale_),
                      UnscaledCoordinate(point->y, self->pointScale_)};
        return window != nullptr && window->MovesWindowAt(client) ? SDL_HITTEST_DRAGGABLE
                                                                  : SDL_HITTEST_NORMAL;
      },
      this);
}

void SdlWindowSystem::ApplyIcon(Window& w) {
  if (w.Handle == nullptr || w.Icons == nullptr || w.Icons->empty()) {
    return;
  }
  // X11 takes every size at once. Elsewhere SDL takes one: the first, the icon's own size.
  if (SetX11Icons(w.Handle, *w.Icons)) {
    return;
  }
  const IconImage& icon = w.Icons->front();
  if (icon.Width <= 0 || icon.Height <= 0 ||
      icon.Pixels().size() < static_cast<size_t>(icon.Width) * icon.Height * 4) {
    return;
  }
  std::vector<uint8_t> pixels(icon.Pixels().begin(), icon.Pixels().end());  // SDL writes
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      pixels.data(), icon.Width, icon.Height, 32, icon.Width * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface != nullptr) {
    SDL_SetWindowIcon(w.Handle, surface);
    SDL_FreeSurface(surface);
  }
}

void SdlWindowSystem::SetIcon(NativeWindowId window, SharedIcons icons) {
  if (Window* w = Get(window)) {
    // Kept in the record so that Open can set it on a window made later or made again.
    w->Icons = std::move(icons);
    ApplyIcon(*w);
  }
}

Uint32 SdlWindowSystem::GlobalMouseState(int* x, int* y) {
  for (auto& [id, window] : windows_) {
    if (window.Handle != nullptr) {
      if (std::optional<X11PointerState> state = QueryX11Pointer(window.Handle)) {
        *x = state->X;
        *y = state->Y;
        return state->Buttons;
      }
      // One open window is enough to ask, since all are shown through the same video driver. If it
      // gives no answer, SDL is asked instead.
      break;
    }
  }
  return SDL_GetGlobalMouseState(x, y);
}

TPoint SdlWindowSystem::PointerPosition() {
  int x = 0;
  int y = 0;
  GlobalMouseState(&x, &y);
  // At scale 2 without a surface scale, a pointer at (300, 80) on the screen is (150, 40) to the
  // program.
  return {UnscaledCoordinate(x, pointScale_), UnscaledCoordinate(y, pointScale_)};
}

// Translates SDL's button bits into the program's own; buttons other than these three are dropped.
// The position is read only because the query needs somewhere to put it.
uint32_t SdlWindowSystem::PointerButtons() {
  int x = 0;
  int y = 0;
  Uint32 state = GlobalMouseState(&x, &y);
  uint32_t buttons = 0;
  if ((state & SDL_BUTTON_LMASK) != 0) {
    buttons |= kButtonLeft;
  }
  if ((state & SDL_BUTTON_RMASK) != 0) {
    buttons |= kButtonRight;
  }
  if ((state & SDL_BUTTON_MMASK) != 0) {
    buttons |= kButtonMiddle;
  }
  return buttons;
}

// Measures the first display only, and gives 0 x 0 when SDL can't tell. The division drops any
// remainder: 1366 x 768 at a point scale of 3 is 455 x 256.
TSize SdlWindowSystem::ScreenSize() {
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(0, &bounds) != 0) {
    return {0, 0};
  }
  return {bounds.w / pointScale_, bounds.h / pointScale_};
}

}  // namespace platform::sdl
