#include "platform/services/DisplayScale.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace platform {

std::optional<double> ParsePositiveNumber(const char* text) {
  if (text == nullptr) {
    return std::nullopt;
  }
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p)) != 0) {
    ++p;
  }
  // strtod would take hexadecimal, "inf" and "nan" too: only plain decimals are scales.
  if (std::isdigit(static_cast<unsigned char>(*p)) == 0 && *p != '.') {
    return std::nullopt;
  }
  char* end = nullptr;
  double value = std::strtod(p, &end);
  if (end == p) {
    return std::nullopt;
  }
  // Catches what strtod accepts beyond plain decimals: "2e3" is consumed whole, then refused for
  // its "e".
  for (const char* q = p; q != end; ++q) {
    if (std::isdigit(static_cast<unsigned char>(*q)) == 0 && *q != '.') {
      return std::nullopt;
    }
  }
  while (std::isspace(static_cast<unsigned char>(*end)) != 0) {
    ++end;
  }
  if (*end != '\0' || !std::isfinite(value) || value <= 0) {
    return std::nullopt;
  }
  return value;
}

namespace {

int Whole(double scale) {
  // Limits the value before the cast, so a huge number cannot overflow int: 0.5 gives 1, 2.9 gives
  // 2 and 50 gives 8.
  return static_cast<int>(std::clamp(std::floor(scale), 1.0, double{kMaxDisplayScale}));
}

// A value as a warning can quote it: its start only, and only printable ASCII, so that a
// huge or binary value neither floods the terminal nor sends it control sequences.
std::string Quoted(const char* value) {
  constexpr size_t kShown = 24;
  std::string shown;
  size_t i = 0;
  for (; value[i] != '\0' && i < kShown; ++i) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    shown += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
  }
  return "\"" + shown + (value[i] != '\0' ? "\"..." : "\"");
}

}  // namespace

DisplayScaleChoice ChooseDisplayScale(const DisplayScaleSources& sources) {
  DisplayScaleChoice choice;
  if (sources.Override != nullptr && *sources.Override != '\0') {
    if (std::optional<double> scale = ParsePositiveNumber(sources.Override)) {
      choice.Scale = Whole(*scale);
      return choice;
    }
    choice.Problem =
        Quoted(sources.Override) + " is not a positive number; the desktop's scale is used";
  }
  if (sources.OutputScale.has_value() && std::isfinite(*sources.OutputScale) &&
      *sources.OutputScale > 0) {
    choice.Scale = Whole(*sources.OutputScale);
  } else if (std::optional<double> gdk = ParsePositiveNumber(sources.GdkScale)) {
    choice.Scale = Whole(*gdk);
  } else if (std::optional<double> dpi = ParsePositiveNumber(
                 sources.XftDpi.has_value() ? sources.XftDpi->c_str() : nullptr)) {
    choice.Scale = Whole(*dpi / 96.0);
  }
  return choice;
}

}  // namespace platform
