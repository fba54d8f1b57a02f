#pragma once

#include <optional>
#include <string>

#include "platform/services/FontSpec.h"

namespace platform::sdl {

// A face file on disk, as TTF_OpenFontIndex takes it.
struct FaceFile {
  std::string Path;
  int Index = 0;  // the face within a collection file
};

// Finds the face for `font` through fontconfig, as every desktop program does: the family it
// names, else fontconfig's choice of a sans face, in the weight and slant asked for. The
// configuration (FONTCONFIG_FILE, the user's and the system's) is read for each look-up and let
// go after it, so nothing of it stays in memory between texts.
//
// The library is loaded at run time on the first look-up, like the text library; without it,
// or when the configuration holds no font at all, there is no answer.
class FontconfigFaces {
 public:
  static constexpr const char* kLibrary = "libfontconfig.so.1";

  explicit FontconfigFaces(const char* library = kLibrary);
  FontconfigFaces(const FontconfigFaces&) = delete;
  FontconfigFaces& operator=(const FontconfigFaces&) = delete;
  ~FontconfigFaces();

  std::optional<FaceFile> Find(const FontSpec& font);

 private:
  struct Api;
  const Api* Load();

  std::string library_;
  bool tried_ = false;
  Api* api_ = nullptr;  // null until loaded, and when loading failed
};

}  // namespace platform::sdl
