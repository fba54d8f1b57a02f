/*
 * Measures and draws single lines of text with SDL2_ttf, falling back on the box font whenever no
 * font can be had. Measuring, line height and drawing all start at Open, which loads the library
 * on first use, asks FaceFor for a font file and caches the opened font. A null from Open is the
 * one sign to use the box font, so the three agree on which font a line gets. Drawing blends a
 * rendered surface into the target and, at display scales above 1, also records the line for a
 * sharper redraw. The caches are changed without a lock.
 */
#include "platform/backend/sdl/SdlFontEngine.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend/sdl/LoadedEntry.h"

namespace platform::sdl {

namespace {

// Where the DejaVu faces lie on the common distributions: looked at only when fontconfig gives
// no face that opens.
const char* const kFontDirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/",
                                 "/usr/share/fonts/TTF/"};

const char* DejaVuFile(bool bold, bool italic) {
  if (bold && italic) {
    return "DejaVuSans-BoldOblique.ttf";
  }
  if (bold) {
    return "DejaVuSans-Bold.ttf";
  }
  if (italic) {
    return "DejaVuSans-Oblique.ttf";
  }
  return "DejaVuSans.ttf";
}

int PixelSize(const FontSpec& font) {
  // A negative height is the size itself, while a positive one counts as a cell whose characters
  // take four fifths: -16 and 20 both give 16. The clamp turns a height of 0 into 1 and caps large
  // sizes at 512.
  int p = font.Height < 0 ? -font.Height : font.Height * 4 / 5;
  return std::clamp(p, 1, 512);
}

}  // namespace

// The entry points used, looked up in the library once it is loaded.
struct SdlFontEngine::Api {
  // The types come from the SDL_ttf header through decltype, which does not evaluate its operand,
  // so the signatures match without the program linking to the library.
  decltype(&TTF_WasInit) WasInit;
  decltype(&TTF_Init) Init;
  decltype(&TTF_Quit) Quit;
  decltype(&TTF_OpenFont) OpenFont;
  decltype(&TTF_OpenFontIndex) OpenFontIndex;
  decltype(&TTF_CloseFont) CloseFont;
  decltype(&TTF_FontHeight) FontHeight;
  decltype(&TTF_SizeUTF8) SizeUTF8;
  decltype(&TTF_RenderUTF8_Blended) RenderUTF8_Blended;
};

SdlFontEngine::SdlFontEngine(const char* library) : library_(library) {}

SdlFontEngine::~SdlFontEngine() {
  if (api_ == nullptr) {
    return;
  }
  // Fonts must be closed before Quit shuts the library down. Null entries are remembered failures
  // and have nothing to close.
  for (auto& [key, font] : fonts_) {
    if (font != nullptr) {
      api_->CloseFont(font);
    }
  }
  if (ready_) {
    api_->Quit();
  }
  // The library stays loaded: FreeType and GLib are not made to be unloaded and loaded again.
}

const SdlFontEngine::Api* SdlFontEngine::Load() {
  if (tried_) {
    return api_.get();
  }
  // Set before the first attempt, so a failure is reported once and later calls return the null
  // api_ at once.
  tried_ = true;
  void* library = SDL_LoadObject(library_.c_str());
  if (library == nullptr) {
    std::fprintf(stderr, "orlenvo: cannot load %s (%s); text is drawn in the box font\n",
                 library_.c_str(), SDL_GetError());
    return nullptr;
  }
  auto api = std::make_unique<Api>();
  // The table moves into api_ only after every look-up succeeded, so a non-null api_ has no
  // missing entry.
  if (!LoadEntry(library, "TTF_WasInit", api->WasInit) ||
      !LoadEntry(library, "TTF_Init", api->Init) || !LoadEntry(library, "TTF_Quit", api->Quit) ||
      !LoadEntry(library, "TTF_OpenFont", api->OpenFont) ||
      !LoadEntry(library, "TTF_OpenFontIndex", api->OpenFontIndex) ||
      !LoadEntry(library, "TTF_CloseFont", api->CloseFont) ||
      !LoadEntry(library, "TTF_FontHeight", api->FontHeight) ||
      !LoadEntry(library, "TTF_SizeUTF8", api->SizeUTF8) ||
      !LoadEntry(library, "TTF_RenderUTF8_Blended", api->RenderUTF8_Blended)) {
    std::fprintf(stderr, "orlenvo: %s lacks an entry point (%s); text is drawn in the box font\n",
                 library_.c_str(), SDL_GetError());
    SDL_UnloadObject(library);
    return nullptr;
  }
  ready_ = api->WasInit() != 0 || api->Init() == 0;
  if (!ready_) {
    std::fprintf(stderr, "orlenvo: cannot start %s (%s); text is drawn in the box font\n",
                 library_.c_str(), SDL_GetError());
  }
  // The table is kept even when the library did not start, so a caller must check ready_ as well,
  // as Open does.
  api_ = std::move(api);
  return api_.get();
}

// The cache owns the returned font and closes it in the destructor; callers must not close it.
TTF_Font* SdlFontEngine::Open(const FontSpec& font) {
  const Api* api = Load();
  if (api == nullptr || !ready_) {
    return nullptr;
  }
  // The key holds the computed pixel size, not the height, so heights that come to the same size
  // share one font.
  auto key = std::make_tuple(font.Name, PixelSize(font), font.Bold, font.Italic);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) {
    return it->second;
  }
  const int size = std::get<1>(key);
  TTF_Font* opened = nullptr;
  if (std::optional<FaceFile> face = FaceFor(font)) {
    opened = api->OpenFontIndex(face->Path.c_str(), size, face->Index);
  }
  // If fontconfig's face opened, the loop ends at once. Otherwise the first folder whose file
  // opens wins, and only bold and italic of the request are kept, not the name.
  for (const char* dir : kFontDirs) {
    if (opened != nullptr) {
      break;
    }
    std::string path = std::string(dir) + DejaVuFile(font.Bold, font.Italic);
    opened = api->OpenFont(path.c_str(), size);
  }
  fonts_[key] = opened;  // a failure is remembered too: the box font stands in
  return opened;
}

std::optional<FaceFile> SdlFontEngine::FaceFor(const FontSpec& font) {
  // One look-up for each face: the sizes of a face share its file.
  auto key = std::make_tuple(font.Name, font.Bold, font.Italic);
  auto it = faces_.find(key);
  if (it == faces_.end()) {
    // An empty result is stored too, so fontconfig is not asked again for a face it could not
    // give.
    it = faces_.emplace(key, fontconfig_.Find(font)).first;
  }
  return it->second;
}

TSize SdlFontEngine::MeasureLine(const FontSpec& font, std::string_view text) {
  TTF_Font* f = Open(font);
  if (f == nullptr) {
    return FontEngine::BoxFont().MeasureLine(font, text);
  }
  int w = 0;
  int h = 0;
  // A string_view need not end in a null character, which SDL_ttf requires, hence the copy. Empty
  // text, or a failed measurement, has width 0 but still the font's full height.
  if (!text.empty() && api_->SizeUTF8(f, std::string(text).c_str(), &w, &h) != 0) {
    w = 0;
  }
  return {w, api_->FontHeight(f)};
}

int SdlFontEngine::LineHeight(const FontSpec& font) {
  TTF_Font* f = Open(font);
  return f != nullptr ? api_->FontHeight(f) : FontEngine::BoxFont().LineHeight(font);
}

void SdlFontEngine::DrawLine(PixelBuffer& target, const TRect& clip, int x, int y,
                             const FontSpec& font, std::string_view text, uint32_t bgr) {
  TTF_Font* f = Open(font);
  if (f == nullptr) {
    FontEngine::BoxFont().DrawLine(target, clip, x, y, font, text, bgr);
    return;
  }
  if (text.empty()) {
    return;
  }
  // The colour is 0x00BBGGRR with red in the lowest byte, so 0x0000FF is pure red.
  SDL_Color color{static_cast<Uint8>(bgr & 0xFF), static_cast<Uint8>((bgr >> 8) & 0xFF),
                  static_cast<Uint8>((bgr >> 16) & 0xFF), 255};
  SDL_Surface* rendered = api_->RenderUTF8_Blended(f, std::string(text).c_str(), color);
  if (rendered == nullptr) {
    return;
  }
  // The blending below reads each pixel as one ARGB number, so the surface is brought to that
  // layout whatever the renderer returned.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rendered);
  if (argb == nullptr) {
    return;
  }
  // Keeping to the clip, the target and the text's own box keeps both pixel look-ups below in
  // range. With x = -5 and a clip from 0, drawing starts at target column 0 and text column 5.
  TRect area = Intersect(Intersect(clip, target.BoundsRect()), Bounds(x, y, argb->w, argb->h));
  TextRun run;
  if (scale_ > 1 && !area.IsEmpty()) {
    // The target's pixels are copied before blending changes them; Drawn takes the same area
    // afterwards. At scale 1 the run keeps its default box, and the check after the loop skips it.
    run = TextRun{area, x, y, {argb->w, argb->h}, font, std::string(text), bgr, target.Pixels(area),
                  {}};
  }
  if (!area.IsEmpty() && SDL_LockSurface(argb) == 0) {
    for (int py = area.Top; py < area.Bottom; ++py) {
      // Rows are found by pitch, in bytes, because a surface may pad them beyond its width.
      const auto* row = reinterpret_cast<const Uint32*>(
          static_cast<const Uint8*>(argb->pixels) + static_cast<ptrdiff_t>(py - y) * argb->pitch);
      for (int px = area.Left; px < area.Right; ++px) {
        Uint32 s = row[px - x];
        uint32_t a = s >> 24;
        if (a == 0) {
          continue;
        }
        uint32_t d = target.At(px, py);
        // Source is ARGB, the target 0x00BBGGRR: blend channel by channel.
        uint32_t sr = (s >> 16) & 0xFF;
        uint32_t sg = (s >> 8) & 0xFF;
        uint32_t sb = s & 0xFF;
        uint32_t dr = d & 0xFF;
        uint32_t dg = (d >> 8) & 0xFF;
        uint32_t db = (d >> 16) & 0xFF;
        // The two weights add up to 255, so a channel cannot exceed 255: white at alpha 128 over
        // black gives 255 * 128 / 255 = 128.
        uint32_t r = (sr * a + dr * (255 - a)) / 255;
        uint32_t g = (sg * a + dg * (255 - a)) / 255;
        uint32_t b = (sb * a + db * (255 - a)) / 255;
        target.Set(px, py, r | (g << 8) | (b << 16));
      }
    }
    SDL_UnlockSurface(argb);
    if (!run.Box.IsEmpty()) {
      run.Drawn = target.Pixels(area);
      target.AddTextRun(std::move(run));
    }
  }
  SDL_FreeSurface(argb);
}

}  // namespace platform::sdl
