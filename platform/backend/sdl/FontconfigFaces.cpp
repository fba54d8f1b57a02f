/*
 * Asks fontconfig which font file best fits a requested name, weight and slant, calling the
 * library only through pointers looked up at run time. Find gets those pointers from Load, whose
 * first call settles success or failure for the object's lifetime. Each look-up then builds a
 * pattern, has it filled in from the configuration and the defaults, and copies the path and index
 * out of the match before releasing everything. Load changes tried_ and api_ without a lock, so
 * calls on one object must not overlap.
 */
#include "platform/backend/sdl/FontconfigFaces.h"

#include <SDL.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <memory>

#include "platform/backend/sdl/LoadedEntry.h"

namespace platform::sdl {

// The entry points used, looked up in the library once it is loaded.
struct FontconfigFaces::Api {
  // decltype takes each pointer's type from fontconfig's own header without evaluating the name,
  // so the program needs no link to the library.
  decltype(&FcInitLoadConfigAndFonts) InitLoadConfigAndFonts;
  decltype(&FcConfigDestroy) ConfigDestroy;
  decltype(&FcPatternCreate) PatternCreate;
  decltype(&FcPatternDestroy) PatternDestroy;
  decltype(&FcPatternAddString) PatternAddString;
  decltype(&FcPatternAddInteger) PatternAddInteger;
  decltype(&FcPatternGetString) PatternGetString;
  decltype(&FcPatternGetInteger) PatternGetInteger;
  decltype(&FcConfigSubstitute) ConfigSubstitute;
  decltype(&FcDefaultSubstitute) DefaultSubstitute;
  decltype(&FcFontMatch) FontMatch;
};

namespace {

const FcChar8* Chars(const char* text) {
  return reinterpret_cast<const FcChar8*>(text);
}

}  // namespace

FontconfigFaces::FontconfigFaces(const char* library) : library_(library) {}

// The library stays loaded, as the text library does.
FontconfigFaces::~FontconfigFaces() {
  delete api_;
}

const FontconfigFaces::Api* FontconfigFaces::Load() {
  if (tried_) {
    return api_;
  }
  // Set before the attempt, so a failed load is reported once and later calls return null at once.
  tried_ = true;
  void* library = SDL_LoadObject(library_.c_str());
  if (library == nullptr) {
    std::fprintf(stderr, "orlenvo: cannot load %s (%s); fonts are looked for in fixed folders\n",
                 library_.c_str(), SDL_GetError());
    return nullptr;
  }
  auto api = std::make_unique<Api>();
  // The chain stops at the first name not found, so the SDL error printed below is about that
  // entry.
  if (!LoadEntry(library, "FcInitLoadConfigAndFonts", api->InitLoadConfigAndFonts) ||
      !LoadEntry(library, "FcConfigDestroy", api->ConfigDestroy) ||
      !LoadEntry(library, "FcPatternCreate", api->PatternCreate) ||
      !LoadEntry(library, "FcPatternDestroy", api->PatternDestroy) ||
      !LoadEntry(library, "FcPatternAddString", api->PatternAddString) ||
      !LoadEntry(library, "FcPatternAddInteger", api->PatternAddInteger) ||
      !LoadEntry(library, "FcPatternGetString", api->PatternGetString) ||
      !LoadEntry(library, "FcPatternGetInteger", api->PatternGetInteger) ||
      !LoadEntry(library, "FcConfigSubstitute", api->ConfigSubstitute) ||
      !LoadEntry(library, "FcDefaultSubstitute", api->DefaultSubstitute) ||
      !LoadEntry(library, "FcFontMatch", api->FontMatch)) {
    std::fprintf(stderr,
                 "orlenvo: %s lacks an entry point (%s); fonts are looked for in fixed "
                 "folders\n",
                 library_.c_str(), SDL_GetError());
    // No pointer into the library outlives this: the partly filled table is freed on return and
    // api_ is still null.
    SDL_UnloadObject(library);
    return nullptr;
  }
  // Handed over only when complete, so a non-null api_ means every entry can be called.
  api_ = api.release();
  return api_;
}

std::optional<FaceFile> FontconfigFaces::Find(const FontSpec& font) {
  const Api* fc = Load();
  if (fc == nullptr) {
    return std::nullopt;
  }
  FcConfig* config = fc->InitLoadConfigAndFonts();
  if (config == nullptr) {
    return std::nullopt;
  }
  std::optional<FaceFile> found;
  if (FcPattern* asked = fc->PatternCreate(); asked != nullptr) {
    // The family named first; a sans face where the system has nothing of that name.
    if (!font.Name.empty()) {
      fc->PatternAddString(asked, FC_FAMILY, Chars(font.Name.c_str()));
    }
    // Values are kept in the order added and earlier families are preferred: "Arial" gives Arial,
    // then sans-serif.
    fc->PatternAddString(asked, FC_FAMILY, Chars("sans-serif"));
    fc->PatternAddInteger(asked, FC_WEIGHT, font.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    fc->PatternAddInteger(asked, FC_SLANT, font.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // FcFontMatch expects both substitutions to have been made on the pattern first, the
    // configuration's rules before the defaults.
    fc->ConfigSubstitute(config, asked, FcMatchPattern);
    fc->DefaultSubstitute(asked);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = fc->FontMatch(config, asked, &result); match != nullptr) {
      FcChar8* file = nullptr;
      int index = 0;
      // The string returned belongs to the match and must not be freed here.
      if (fc->PatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr &&
          file[0] != '\0') {
        // A missing or negative index means the file's first face.
        if (fc->PatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch || index < 0) {
          index = 0;
        }
        // Copies the path into a std::string, because destroying the match frees the original.
        found = FaceFile{reinterpret_cast<const char*>(file), index};
      }
      fc->PatternDestroy(match);
    }
    fc->PatternDestroy(asked);
  }
  fc->ConfigDestroy(config);
  return found;
}

}  // namespace platform::sdl
