#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The program's own sound and artwork, compiled in: nothing is read from files at run time.
//
// Pictures and strips are whole BMP files (file header, 40-byte info header, 256-entry
// palette, 8 bits per pixel, bottom-up, uncompressed). The main picture and its five strips
// share one palette, the splash picture and its strip another. A strip holds four images of its
// button side by side, in the order of the button's looks: up, disabled, down, hot; images 1, 2
// and 4 equal the surface under the button, image 3 shows it pressed in. The bottom-left pixel
// of each image is its key colour.
namespace assets {

// The intro: one LZRW1-KH block, for DecompressBlock; 16-bit mono 22050 Hz samples.
std::span<const uint8_t> IntroBlock();
// The room the intro decodes into at start-up, in bytes (100000 samples).
constexpr size_t IntroRoomBytes = 200000;

std::span<const uint8_t> MainPicture();        // 167 x 170
std::span<const uint8_t> PlayStrip();          // 4 x 105 x 52
std::span<const uint8_t> RecStrip();           // 4 x 103 x 50
std::span<const uint8_t> OffStrip();           // 4 x 57 x 58
std::span<const uint8_t> MinStrip();           // 4 x 43 x 43
std::span<const uint8_t> StopStrip();          // 4 x 50 x 50
std::span<const uint8_t> SplashPicture();      // 568 x 372
std::span<const uint8_t> SplashButtonStrip();  // 4 x 150 x 89

// The windows' region masks as the stored value Mask2 holds them: a 32-bit little-endian byte
// count, then that many bytes of region data (a 32-byte header, then the rectangles: one per
// band of rows, top to bottom).
std::span<const uint8_t> MainMask2();
std::span<const uint8_t> SplashMask2();

// The application icon: an icon file with one image of 32 x 32 pixels, 4 bits per pixel with
// the standard 16 colours, and a 1-bit transparency mask.
std::span<const uint8_t> IconFile();
constexpr int IconSize = 32;

// The same drawing at the desktop's other icon sizes, with soft edges: Size x Size RGBA
// pixels (red first, alpha 255 opaque), rows top to bottom.
struct IconDrawing {
  int Size;
  std::span<const uint8_t> Rgba;
};
std::span<const IconDrawing> IconDrawings();  // 16, 22, 24, 48, 64, 128 and 256

}  // namespace assets
