#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/services/PixelBuffer.h"
#include "platform/services/Types.h"

namespace platform::sdl {

// A window's image shown through an SDL renderer of its own onto a surface with an alpha
// channel: where the compositor composites (Wayland, which shapes no windows), what lies
// outside the window's shape is transparent, and the desktop shows through. The window must
// have been made with SDL_WINDOW_OPENGL after PrepareTransparentWindows, so that SDL neither
// makes it again for the renderer nor declares it opaque.
class TransparentCanvas {
 public:
  // Before SDL's first window: asks for a GL surface with alpha that the compositor blends.
  static void PrepareTransparentWindows();
  // Nothing when SDL gives the window no renderer or no texture of that size.
  static std::unique_ptr<TransparentCanvas> Make(SDL_Window* window, int width, int height);
  ~TransparentCanvas();
  TransparentCanvas(const TransparentCanvas&) = delete;
  TransparentCanvas& operator=(const TransparentCanvas&) = delete;

  // A new size, in display pixels: the image starts blank, and the whole of it is in the
  // shape until the next SetShape. False when no texture of that size can be had.
  bool Resize(int width, int height);
  // The parts shown, in display pixels (clipped to the image); none: all of it.
  void SetShape(const std::vector<TRect>& rects);
  // `from` of `source` (display pixels) drawn at (x, y) of the image, clipped to both.
  void Draw(const PixelBuffer& source, const TRect& from, int x, int y);
  // Shows the image as it is now.
  void Present();

  const PixelBuffer& Image() const { return image_; }

 private:
  TransparentCanvas(SDL_Renderer* renderer, SDL_Texture* texture, int width, int height);
  // Copies `area` of the image to the texture, transparent outside the shape.
  void Upload(const TRect& area);

  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  PixelBuffer image_;              // as drawn, without alpha
  std::vector<uint8_t> shown_;     // per pixel of the image: 1 inside the shape
  std::vector<uint32_t> staging_;  // the texture's pixels of the area uploaded, reused
};

}  // namespace platform::sdl
