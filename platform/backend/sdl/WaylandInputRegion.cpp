/*
 * Restricts pointer input on an SDL window's Wayland surface to a set of rectangles. Binding runs
 * once: it takes SDL's display, collects the compositor global through a registry on a private
 * event queue, and keeps that proxy for later. Each later call looks the window's surface up
 * afresh, builds a temporary region from the kept proxy and attaches it. Nothing here commits the
 * surface.
 */
#include "platform/backend/sdl/WaylandInputRegion.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client.h>

#include <string_view>

namespace platform::sdl {

// Proxies go before the queue they are attached to, since libwayland requires a queue to outlive
// its proxies. Members may still be null, so a half-finished Bind cleans up through here too.
struct WaylandInputRegion::Binding {
  wl_display* Display = nullptr;  // SDL's: not ours to close
  wl_event_queue* Queue = nullptr;
  wl_registry* Registry = nullptr;
  wl_compositor* Compositor = nullptr;

  ~Binding() {
    if (Compositor != nullptr) {
      wl_compositor_destroy(Compositor);
    }
    if (Registry != nullptr) {
      wl_registry_destroy(Registry);
    }
    if (Queue != nullptr) {
      wl_event_queue_destroy(Queue);
    }
  }
};

namespace {

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t /*version*/) {
  // `data` is the address of Binding's Compositor, filled by the first match only.
  auto** compositor = static_cast<wl_compositor**>(data);
  if (*compositor == nullptr && interface != nullptr &&
      std::string_view(interface) == wl_compositor_interface.name) {
    // Regions are in the first version already.
    *compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
  }
}

void OnGlobalRemove(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

struct WaylandSurface {
  wl_display* Display = nullptr;
  wl_surface* Surface = nullptr;
};

WaylandSurface SurfaceOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL reads the version to know which struct layout the caller was built with, so it must be set
  // before the query.
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_WAYLAND) {
    return {};
  }
  return {info.info.wl.display, info.info.wl.surface};
}

}  // namespace

WaylandInputRegion::WaylandInputRegion(std::unique_ptr<Binding> binding)
    : binding_(std::move(binding)) {}

// Defined here, where Binding is complete, as unique_ptr needs to delete it.
WaylandInputRegion::~WaylandInputRegion() = default;

std::unique_ptr<WaylandInputRegion> WaylandInputRegion::Bind(SDL_Window* window) {
  WaylandSurface surface = SurfaceOf(window);
  if (surface.Display == nullptr) {
    return nullptr;
  }
  auto binding = std::make_unique<Binding>();
  binding->Display = surface.Display;
  binding->Queue = wl_display_create_queue(surface.Display);
  if (binding->Queue == nullptr) {
    return nullptr;
  }
  // The registry is asked through a wrapper set to our queue, so that its answer is never
  // dispatched by SDL, nor SDL's by us.
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(surface.Display));
  if (wrapper == nullptr) {
    return nullptr;
  }
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), binding->Queue);
  // The registry inherits the wrapper's queue, and the compositor bound from it inherits the
  // registry's.
  binding->Registry = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  // The listener must be in place before the round trip, which dispatches the announced globals
  // and so fills Compositor.
  if (binding->Registry == nullptr ||
      wl_registry_add_listener(binding->Registry, &kRegistryListener, &binding->Compositor) != 0 ||
      wl_display_roundtrip_queue(surface.Display, binding->Queue) < 0 ||
      binding->Compositor == nullptr) {
    return nullptr;
  }
  // Globals announced later would wait on our queue for good.
  wl_registry_destroy(binding->Registry);
  // Cleared so that ~Binding does not destroy it a second time.
  binding->Registry = nullptr;
  return std::unique_ptr<WaylandInputRegion>(new WaylandInputRegion(std::move(binding)));
}

bool WaylandInputRegion::Set(SDL_Window* window, const std::vector<TRect>& rects) {
  WaylandSurface surface = SurfaceOf(window);
  // A window not on Wayland yields a null Display, which never equals the bound one.
  if (surface.Display != binding_->Display || surface.Surface == nullptr) {
    return false;
  }
  if (rects.empty()) {
    wl_surface_set_input_region(surface.Surface, nullptr);  // the whole surface
    return true;
  }
  wl_region* region = wl_compositor_create_region(binding_->Compositor);
  if (region == nullptr) {
    return false;
  }
  for (const TRect& r : rects) {
    // If every rectangle is empty the region stays empty and the surface takes no pointer input,
    // unlike an empty list.
    if (!r.IsEmpty()) {
      wl_region_add(region, r.Left, r.Top, r.Width(), r.Height());
    }
  }
  // The surface keeps its own copy.
  wl_surface_set_input_region(surface.Surface, region);
  wl_region_destroy(region);
  return true;
}

}  // namespace platform::sdl
