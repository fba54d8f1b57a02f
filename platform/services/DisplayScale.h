#pragma once

#include <optional>
#include <string>

namespace platform {

// The whole number by which a backend shows every window on a dense screen: each pixel of a
// window's image becomes an n x n block, while the program goes on working in its own pixels.
constexpr int kMaxDisplayScale = 8;

// What the desktop says about its scale, as a backend finds it. Unset (or null) parts say
// nothing. Text values are as the environment or resource database holds them.
struct DisplayScaleSources {
  const char* Override = nullptr;     // the user's own choice for this program: wins
  std::optional<double> OutputScale;  // the compositor's scale of the output, e.g. 2.0
  const char* GdkScale = nullptr;     // the desktop's integer window scale
  std::optional<std::string> XftDpi;  // dots per inch of the X desktop, 96 per step
};

struct DisplayScaleChoice {
  int Scale = 1;
  // Set when the override was given but not usable (it is then ignored), saying why.
  std::string Problem;
};

// The first usable source in the order above, rounded down to a whole number and held within
// 1..kMaxDisplayScale; 1 when none is usable. A source is usable when it is a positive decimal
// number (spaces around it allowed); Xft.dpi counts in steps of 96.
DisplayScaleChoice ChooseDisplayScale(const DisplayScaleSources& sources);

// A positive finite decimal number ("2", "1.5", " 192 "), or nothing.
std::optional<double> ParsePositiveNumber(const char* text);

}  // namespace platform
