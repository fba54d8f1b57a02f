#include "platform/backend/sdl/TransparentCanvas.h"

#include <algorithm>

namespace platform::sdl {

namespace {

// The image's pixels (XBGR8888) with alpha in the top byte: the texture's format needs no
// conversion. Outside the shape the compositor takes pixels as premultiplied, so all of a
// transparent one is 0.
constexpr Uint32 kTextureFormat = SDL_PIXELFORMAT_ABGR8888;
constexpr uint32_t kOpaque = 0xFF000000u;

SDL_Texture* MakeTexture(SDL_Renderer* renderer, int width, int height) {
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, kTextureFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (texture != nullptr) {
    // Copied as it is, alpha included: nothing lies beneath it in the window to blend with.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  }
  return texture;
}

}  // namespace

void TransparentCanvas::PrepareTransparentWindows() {
  // With alpha in the GL surface SDL 2.26 leaves the Wayland surface's opaque region unset;
  // the hint lets the EGL surface present that alpha rather than force it opaque.
  SDL_SetHint(SDL_HINT_VIDEO_EGL_ALLOW_TRANSPARENCY, "1");
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
}

std::unique_ptr<TransparentCanvas> TransparentCanvas::Make(SDL_Window* window, int width,
                                                           int height) {
  if (window == nullptr || width < 1 || height < 1) {
    return nullptr;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer == nullptr) {
    return nullptr;
  }
  SDL_Texture* texture = MakeTexture(renderer, width, height);
  if (texture == nullptr) {
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  return std::unique_ptr<TransparentCanvas>(
      new TransparentCanvas(renderer, texture, width, height));
}

TransparentCanvas::TransparentCanvas(SDL_Renderer* renderer, SDL_Texture* texture, int width,
                                     int height)
    : renderer_(renderer),
      texture_(texture),
      image_(width, height),
      shown_(static_cast<size_t>(width) * height, 1) {
  Upload(image_.BoundsRect());
}

TransparentCanvas::~TransparentCanvas() {
  SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
}

bool TransparentCanvas::Resize(int width, int height) {
  if (width < 1 || height < 1) {
    return false;
  }
  if (width == image_.Width() && height == image_.Height()) {
    return true;
  }
  SDL_Texture* texture = MakeTexture(renderer_, width, height);
  if (texture == nullptr) {
    return false;
  }
  SDL_DestroyTexture(texture_);
  texture_ = texture;
  image_ = PixelBuffer(width, height);
  shown_.assign(static_cast<size_t>(width) * height, 1);
  Upload(image_.BoundsRect());
  return true;
}

void TransparentCanvas::SetShape(const std::vector<TRect>& rects) {
  const int width = image_.Width();
  std::fill(shown_.begin(), shown_.end(), rects.empty() ? 1 : 0);
  for (const TRect& r : rects) {
    TRect part = Intersect(r, image_.BoundsRect());
    for (int y = part.Top; y < part.Bottom; ++y) {
      std::fill_n(shown_.begin() + static_cast<ptrdiff_t>(y) * width + part.Left, part.Width(), 1);
    }
  }
  Upload(image_.BoundsRect());
}

void TransparentCanvas::Draw(const PixelBuffer& source, const TRect& from, int x, int y) {
  image_.CopyFrom(source, from, x, y, image_.BoundsRect());
  Upload(Intersect(Bounds(x, y, from.Width(), from.Height()), image_.BoundsRect()));
}

void TransparentCanvas::Upload(const TRect& area) {
  if (area.IsEmpty()) {
    return;
  }
  const int width = image_.Width();
  staging_.resize(static_cast<size_t>(area.Width()) * area.Height());
  uint32_t* to = staging_.data();
  for (int y = area.Top; y < area.Bottom; ++y) {
    const uint32_t* pixels = image_.Data() + static_cast<ptrdiff_t>(y) * width;
    const uint8_t* shown = shown_.data() + static_cast<ptrdiff_t>(y) * width;
    for (int x = area.Left; x < area.Right; ++x) {
      *to++ = shown[x] != 0 ? (pixels[x] | kOpaque) : 0;
    }
  }
  SDL_Rect rect{area.Left, area.Top, area.Width(), area.Height()};
  SDL_UpdateTexture(texture_, &rect, staging_.data(), area.Width() * 4);
}

void TransparentCanvas::Present() {
  // A GL renderer's back buffer is undefined after each present: the whole image each time.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

}  // namespace platform::sdl
