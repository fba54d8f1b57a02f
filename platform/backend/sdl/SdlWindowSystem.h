#pragma once

#include <SDL.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/sdl/TransparentCanvas.h"
#include "platform/backend/sdl/WaylandInputRegion.h"
#include "platform/services/EventLoop.h"
#include "platform/services/FontEngine.h"
#include "platform/services/WindowSystem.h"

namespace platform::sdl {

// Real windows through SDL's video subsystem, drawn in software: each window presents our
// back buffer through its own window surface. Borderless windows are shaped windows, so a
// shape can be set on them at any time; a shape on a bordered window is ignored.
// Construct after SDL_Init(SDL_INIT_VIDEO) and before any window exists: the constructor calls
// KeepShapedWindowsShaped (SdlHints.h), without which shaped windows lose their shape
// (not on Wayland, which shapes no windows: there each window presents through a renderer of
// its own onto a surface with alpha, transparent outside the shape, and only the shape takes
// the pointer).
// Events reach it through Route (install it on the loop driver, see SdlEnvironment), which
// SdlEventTranslation.cpp holds.
//
// At a display scale n above 1 the program still works in its own pixels: every window is
// shown n times as large with each pixel an n x n block (lines of text that `sharpText` can
// draw again are drawn at n times their size), shapes are scaled with it, and pointer
// positions, mouse events and the screen's size are divided by n before the program sees them.
class SdlWindowSystem final : public WindowSystem {
 public:
  explicit SdlWindowSystem(int scale = 1, FontEngine* sharpText = nullptr, int surfaceScale = 1);
  ~SdlWindowSystem() override;

  NativeWindowId CreateWindow(const WindowParams& params) override;
  void DestroyWindow(NativeWindowId window) override;
  void Present(NativeWindowId window, const PixelBuffer& pixels, const TRect& area) override;
  bool KeepsPresented(NativeWindowId window) override;
  bool ReadPresented(NativeWindowId window, PixelBuffer& image) override;
  void SetShape(NativeWindowId window, const std::vector<TRect>& rects) override;
  void SetBorderless(NativeWindowId window, bool borderless) override;
  void SetTitle(NativeWindowId window, const std::string& title) override;
  void Move(NativeWindowId window, int left, int top) override;
  void Resize(NativeWindowId window, int width, int height) override;
  void Show(NativeWindowId window) override;
  void Hide(NativeWindowId window) override;
  void Minimize(NativeWindowId window) override;
  void Restore(NativeWindowId window) override;
  void SetCursor(NativeWindowId window, TCursor cursor) override;
  void SetIcon(NativeWindowId window, SharedIcons icons) override;
  TPoint PointerPosition() override;
  uint32_t PointerButtons() override;
  TSize ScreenSize() override;

  // Turns an SDL event into messages for the window it concerns. Returns true when the event
  // was one of ours (a window event, mouse, keyboard, a drop, or quit).
  bool Route(EventLoop& loop, const SDL_Event& event);

  SDL_Window* NativeHandle(NativeWindowId window) const;
  int Scale() const { return scale_; }

 private:
  struct Window {
    SDL_Window* Handle = nullptr;
    Uint32 SdlId = 0;
    TargetId Target = 0;
    bool Borderless = false;
    bool Dialog = false;
    NativeWindowId Owner = 0;
    bool Shaped = false;
    bool Visible = false;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    std::string Title;
    std::function<bool(TPoint)> MovesWindowAt;
    std::vector<TRect> Shape;
    TCursor Cursor = crDefault;
    std::shared_ptr<const IconSet> Icons;  // shared by the windows that show the same icon
    // What was presented while no window surface could hold it (before the window is first
    // shown, or while it is made again); shown and let go once there is one. Otherwise the
    // window surface itself keeps the image for exposes.
    PixelBuffer Pending;
    // On Wayland: the image, drawn through a renderer with alpha so that what lies outside the
    // shape of a borderless window is transparent. Null elsewhere, or where SDL gives none.
    std::unique_ptr<TransparentCanvas> Canvas;
    bool Dense = false;  // sized in the compositor's points, SDL's pixels finer (Wayland)
  };
  // SDL's units for the window's size and place, to each of the program's pixels.
  int SdlUnits(const Window& w) const { return w.Dense ? pointScale_ : scale_; }
  static bool Wayland();  // SDL shows its windows through Wayland
  Window* Get(NativeWindowId window);
  Window* FindSdl(Uint32 sdlId, NativeWindowId* id);
  // The window a drop is for: SDL's window `sdlId`, or for 0 the one with the input focus.
  Window* DropTarget(Uint32 sdlId);
  bool Open(Window& window);
  void Close(Window& window);
  void ApplyShape(Window& window);
  void ApplyWaylandShape(Window& window);
  void ApplyIcon(Window& window);
  void ApplyOwner(Window& window);
  void ApplyMoveHitTest(Window& window);
  // False when the image could not reach the window surface.
  bool Blit(Window& window, const PixelBuffer& source, const TRect& area);
  void Refresh(Window& window);
  void KeepImage(Window& window);
  // The window surface's pixels as the program's at the window's size, one of each block.
  bool ReadSurface(Window& window, PixelBuffer& image);
  SDL_Cursor* SystemCursor(TCursor cursor);
  // The pointer's screen position and SDL button mask, from the X server when SDL shows our
  // windows through X11 (SDL's own copy there lags behind), else from SDL.
  Uint32 GlobalMouseState(int* x, int* y);

  int scale_ = 1;
  // On Wayland, pixels to each compositor point that the surfaces declare; SDL's pointer and
  // screen coordinates then come in points, pointScale_ to each of the program's pixels.
  int surfaceScale_ = 1;
  int pointScale_ = 1;
  FontEngine* sharpText_ = nullptr;
  std::map<NativeWindowId, Window> windows_;
  NativeWindowId nextId_ = 1;
  std::map<int, SDL_Cursor*> cursors_;
  // Bound on the first Wayland shape; stays null where the compositor gives none.
  std::unique_ptr<WaylandInputRegion> inputRegion_;
  bool inputRegionTried_ = false;
  // On Wayland, windows closed while the program runs: hidden, and destroyed only at the end.
  std::vector<SDL_Window*> retired_;
  NativeWindowId pressed_ = 0;             // the window that got the last press, for double clicks
  std::vector<std::string> droppedPaths_;  // the files of the drop under way
};

}  // namespace platform::sdl
