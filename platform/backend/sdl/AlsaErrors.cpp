#include "platform/backend/sdl/AlsaErrors.h"

#include <dlfcn.h>

namespace platform::sdl {

namespace {

// The library's handler type: void (*)(const char* file, int line, const char* function,
// int err, const char* fmt, ...).
using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetErrorHandler = int (*)(ErrorHandler);

void Discard(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void SilenceAlsaErrors() {
  // Loaded by name, as SDL loads it: the program needs no ALSA to build or to run. SDL's own
  // load later finds this same instance, with the handler in place.
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    return;
  }
  auto set = reinterpret_cast<SetErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
  if (set != nullptr) {
    set(&Discard);
  }
}

}  // namespace platform::sdl
