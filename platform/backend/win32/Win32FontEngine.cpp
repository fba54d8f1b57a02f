/*
 * Measures and draws text with GDI on one memory device context, which keeps the last chosen font
 * selected. Each public call first selects its font, made on first use and cached until the engine
 * is destroyed, and goes to the box font when there is none. Drawing renders the line into a
 * temporary bitmap, reads that as coverage and blends the colour into the target. The shared
 * context and cache carry no lock.
 */
#include "platform/backend/win32/Win32FontEngine.h"

#include <algorithm>
#include <vector>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32Text.h"

namespace platform::win32 {

namespace {

// Longer lines than this are not text the program shows; refusing them keeps the bitmap small.
constexpr int kMaxLineChars = 4096;
// Limits the font height in either direction, and with it the height of the bitmap DrawLine
// allocates.
constexpr int kMaxFontPixels = 512;

}  // namespace

Win32FontEngine::Win32FontEngine() : dc_(CreateCompatibleDC(nullptr)) {}

Win32FontEngine::~Win32FontEngine() {
  HDC dc = static_cast<HDC>(dc_);
  // GDI does not delete a font while it is selected into a context, so the context's first font
  // goes back in before the cache is emptied.
  if (dc != nullptr && original_ != nullptr) {
    SelectObject(dc, static_cast<HGDIOBJ>(original_));
  }
  for (auto& [key, font] : fonts_) {
    if (font != nullptr) {
      DeleteObject(static_cast<HGDIOBJ>(font));
    }
  }
  if (dc != nullptr) {
    DeleteDC(dc);
  }
}

void* Win32FontEngine::Select(const FontSpec& font) {
  HDC dc = static_cast<HDC>(dc_);
  if (dc == nullptr) {
    return nullptr;
  }
  int height = std::clamp(font.Height, -kMaxFontPixels, kMaxFontPixels);
  if (height == 0) {
    // GDI reads height 0 as its own default size; -1 asks for the smallest character height
    // instead.
    height = -1;
  }
  // The key holds the clamped height, so -600 and -700 share the font made for -512.
  auto key = std::make_tuple(font.Name, height, font.Bold, font.Italic);
  auto it = fonts_.find(key);
  if (it == fonts_.end()) {
    std::wstring face = WideFromUtf8(font.Name);
    // LF_FACESIZE counts the closing null, so at most 31 units of the name are kept.
    if (face.size() >= LF_FACESIZE) {
      face.resize(LF_FACESIZE - 1);
    }
    HFONT made =
        CreateFontW(height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, font.Italic ? TRUE : FALSE,
                    FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, face.c_str());
    it = fonts_.emplace(key, made).first;  // a failure is remembered too: the box font serves
  }
  if (it->second == nullptr) {
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, static_cast<HGDIOBJ>(it->second));
  // Only the first selection returns the context's own font; later ones return a cached font.
  if (original_ == nullptr) {
    original_ = old;
  }
  return it->second;
}

TSize Win32FontEngine::MeasureLine(const FontSpec& font, std::string_view text) {
  if (Select(font) == nullptr) {
    return FontEngine::BoxFont().MeasureLine(font, text);
  }
  HDC dc = static_cast<HDC>(dc_);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  std::wstring wide = WideFromUtf8(text);
  SIZE size{0, 0};
  // An empty or overlong line measures 0 wide but keeps the font's height.
  if (!wide.empty() && wide.size() <= kMaxLineChars) {
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  }
  return {static_cast<int>(size.cx), static_cast<int>(metrics.tmHeight)};
}

int Win32FontEngine::LineHeight(const FontSpec& font) {
  if (Select(font) == nullptr) {
    return FontEngine::BoxFont().LineHeight(font);
  }
  TEXTMETRICW metrics{};
  GetTextMetricsW(static_cast<HDC>(dc_), &metrics);
  return static_cast<int>(metrics.tmHeight);
}

void Win32FontEngine::DrawLine(PixelBuffer& target, const TRect& clip, int x, int y,
                               const FontSpec& font, std::string_view text, uint32_t bgr) {
  if (Select(font) == nullptr) {
    FontEngine::BoxFont().DrawLine(target, clip, x, y, font, text, bgr);
    return;
  }
  std::wstring wide = WideFromUtf8(text);
  if (wide.empty() || wide.size() > kMaxLineChars) {
    return;
  }
  HDC dc = static_cast<HDC>(dc_);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  // Italic and overhanging glyphs reach past the advance: a little room on the right.
  int width = static_cast<int>(size.cx) + static_cast<int>(metrics.tmAveCharWidth);
  int height = static_cast<int>(metrics.tmHeight);
  TRect area = Intersect(Intersect(clip, target.BoundsRect()), Bounds(x, y, width, height));
  if (area.IsEmpty()) {
    return;
  }
  // White on black in a bitmap of the line's own: the brightness is each pixel's coverage.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height puts the top row first in memory, so row py - y of the bitmap is row py of
  // the target.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) {
    FontEngine::BoxFont().DrawLine(target, clip, x, y, font, text, bgr);
    return;
  }
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  std::fill_n(static_cast<uint32_t*>(bits), static_cast<size_t>(width) * height, 0u);
  SetTextColor(dc, sys::Rgb(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  TextOutW(dc, 0, 0, wide.c_str(), static_cast<int>(wide.size()));
  // GDI may batch its calls; the flush makes sure the text is in the bitmap before the code reads
  // its memory.
  GdiFlush();

  TextRun run;
  // The pixels under the line are copied before blending and the result after it, so the run holds
  // both states of the area.
  if (scale_ > 1) {
    run = TextRun{area, x,
                  y,    {static_cast<int>(size.cx), height},
                  font, std::string(text),
                  bgr,  target.Pixels(area),
                  {}};
  }
  const auto* coverage = static_cast<const uint32_t*>(bits);
  const uint32_t sr = bgr & 0xFF;
  const uint32_t sg = (bgr >> 8) & 0xFF;
  const uint32_t sb = (bgr >> 16) & 0xFF;
  for (int py = area.Top; py < area.Bottom; ++py) {
    // Pixels of 32 bits need no row padding, so the width is also the step from row to row.
    const uint32_t* row = coverage + static_cast<ptrdiff_t>(py - y) * width;
    for (int px = area.Left; px < area.Right; ++px) {
      uint32_t c = row[px - x];
      uint32_t a = std::max({c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF});
      if (a == 0) {
        continue;
      }
      uint32_t d = target.At(px, py);
      // A weighted mean of text and target: black text with coverage 64 on a channel of 255 gives
      // 255 * 191 / 255 = 191. Coverage 255 replaces the target outright.
      uint32_t r = (sr * a + (d & 0xFF) * (255 - a)) / 255;
      uint32_t g = (sg * a + ((d >> 8) & 0xFF) * (255 - a)) / 255;
      uint32_t b = (sb * a + ((d >> 16) & 0xFF) * (255 - a)) / 255;
      target.Set(px, py, r | (g << 8) | (b << 16));
    }
  }
  // The bitmap must leave the context before it can be deleted.
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  if (!run.Box.IsEmpty()) {
    run.Drawn = target.Pixels(area);
    target.AddTextRun(std::move(run));
  }
}

}  // namespace platform::win32
