#include "platform/backend/sdl/WaylandOutputScale.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace platform::sdl {

namespace {

// wl_output's version 2 brings the scale and the end of each output's description.
constexpr uint32_t kOutputVersion = 2;

struct BoundOutput {
  wl_output* Proxy = nullptr;
  WaylandOutput Output;
};

struct Answer {
  std::vector<BoundOutput> Outputs;
};

void OnGeometry(void* data, wl_output* /*output*/, int32_t x, int32_t y, int32_t /*mmWidth*/,
                int32_t /*mmHeight*/, int32_t /*subpixel*/, const char* /*make*/,
                const char* /*model*/, int32_t /*transform*/) {
  auto* output = static_cast<WaylandOutput*>(data);
  output->X = x;
  output->Y = y;
}

void OnMode(void* /*data*/, wl_output* /*output*/, uint32_t /*flags*/, int32_t /*width*/,
            int32_t /*height*/, int32_t /*refresh*/) {}

void OnDone(void* /*data*/, wl_output* /*output*/) {}

void OnScale(void* data, wl_output* /*output*/, int32_t factor) {
  auto* output = static_cast<WaylandOutput*>(data);
  // A scale below 1 is none the protocol allows: it says nothing.
  output->Scale = factor >= 1 ? std::optional<int>(factor) : std::nullopt;
}

void OnName(void* /*data*/, wl_output* /*output*/, const char* /*name*/) {}

void OnDescription(void* /*data*/, wl_output* /*output*/, const char* /*description*/) {}

const wl_output_listener kOutputListener = {OnGeometry, OnMode, OnDone,
                                            OnScale,    OnName, OnDescription};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  auto* answer = static_cast<Answer*>(data);
  if (interface == nullptr || std::string_view(interface) != wl_output_interface.name ||
      answer->Outputs.size() >= kMaxWaylandOutputs) {
    return;
  }
  uint32_t bound = version < kOutputVersion ? version : kOutputVersion;
  auto* proxy =
      static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, bound));
  if (proxy == nullptr) {
    return;
  }
  // The first version has no scale event: its outputs are all of scale 1.
  answer->Outputs.push_back(
      {proxy, WaylandOutput{0, 0, bound < 2 ? std::optional<int>(1) : std::optional<int>()}});
  // The room for every output is kept from the start, so this stays where it is.
  wl_output_add_listener(proxy, &kOutputListener, &answer->Outputs.back().Output);
}

void OnGlobalRemove(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void OnSyncDone(void* data, wl_callback* /*callback*/, uint32_t /*serial*/) {
  *static_cast<bool*>(data) = true;
}

const wl_callback_listener kSyncListener = {OnSyncDone};

using Clock = std::chrono::steady_clock;

// A round trip to the compositor that gives up at `deadline`: every event sent before the
// answer has been dispatched when it returns true.
bool RoundTripBefore(wl_display* display, Clock::time_point deadline) {
  bool done = false;
  wl_callback* sync = wl_display_sync(display);
  if (sync == nullptr) {
    return false;
  }
  wl_callback_add_listener(sync, &kSyncListener, &done);
  bool ok = true;
  while (ok && !done) {
    if (wl_display_prepare_read(display) != 0) {
      ok = wl_display_dispatch_pending(display) >= 0;
      continue;
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      ok = false;
      break;
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      wl_display_cancel_read(display);
      ok = false;
      break;
    }
    pollfd fd{wl_display_get_fd(display), POLLIN, 0};
    int ready = poll(&fd, 1, static_cast<int>(left));
    if (ready <= 0) {
      wl_display_cancel_read(display);
      ok = ready < 0 && errno == EINTR;
      continue;
    }
    ok = wl_display_read_events(display) == 0 && wl_display_dispatch_pending(display) >= 0;
  }
  wl_callback_destroy(sync);
  return ok && done;
}

}  // namespace

std::optional<std::vector<WaylandOutput>> ReadWaylandOutputs(const char* display,
                                                             std::chrono::milliseconds limit) {
  wl_display* connection = wl_display_connect(display);
  if (connection == nullptr) {
    return std::nullopt;
  }
  Clock::time_point deadline = Clock::now() + limit;
  Answer answer;
  answer.Outputs.reserve(kMaxWaylandOutputs);
  wl_registry* registry = wl_display_get_registry(connection);
  bool answered = false;
  if (registry != nullptr) {
    wl_registry_add_listener(registry, &kRegistryListener, &answer);
    // The first round trip brings the outputs, the second what each says about itself.
    answered = RoundTripBefore(connection, deadline) && RoundTripBefore(connection, deadline);
  }
  std::vector<WaylandOutput> outputs;
  for (BoundOutput& bound : answer.Outputs) {
    outputs.push_back(bound.Output);
    wl_output_destroy(bound.Proxy);
  }
  if (registry != nullptr) {
    wl_registry_destroy(registry);
  }
  wl_display_disconnect(connection);
  if (!answered) {
    return std::nullopt;
  }
  return outputs;
}

std::optional<int> ScaleOfOutputAt(const std::vector<WaylandOutput>& outputs,
                                   std::optional<std::pair<int, int>> corner) {
  if (outputs.empty()) {
    return std::nullopt;
  }
  if (corner.has_value()) {
    for (const WaylandOutput& output : outputs) {
      if (output.X == corner->first && output.Y == corner->second) {
        return output.Scale;
      }
    }
  }
  return outputs.front().Scale;
}

bool SetWaylandBufferScale(SDL_Window* window, int scale) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || scale < 1 || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_WAYLAND || info.info.wl.surface == nullptr) {
    return false;
  }
  // Taken with the surface's next commit, before its first picture.
  wl_surface_set_buffer_scale(info.info.wl.surface, scale);
  return true;
}

}  // namespace platform::sdl
