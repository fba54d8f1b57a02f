/*
 * Renders one line of text into an off-screen bitmap and copies the result out as plain pixels.
 * The bitmap has exactly the measured size of the text, so the picture has no margin.
 */
#include "tests/app/BoxLine.h"

#include "platform/components/Graphics.h"

namespace e2e {

TextPicture DrawBoxLine(const std::string& line) {
  platform::TBitmap bitmap;
  platform::TCanvas* canvas = bitmap.Canvas();
  platform::TSize extent = canvas->TextExtent(line);
  bitmap.SetSize(extent.cx, extent.cy);
  canvas->Brush()->SetColor(platform::clBtnFace);
  canvas->FillRect(platform::Bounds(0, 0, extent.cx, extent.cy));
  // A clear brush keeps the text from painting its own background over the face colour filled
  // above.
  canvas->Brush()->SetStyle(platform::bsClear);
  platform::TRect rect = platform::Bounds(0, 0, extent.cx, extent.cy);
  canvas->DrawText(line, rect, platform::DT_LEFT | platform::DT_TOP);
  TextPicture picture;
  picture.Width = extent.cx;
  picture.Height = extent.cy;
  picture.Face = static_cast<uint32_t>(platform::ColorToRGB(platform::clBtnFace));
  for (int y = 0; y < extent.cy; ++y) {
    for (int x = 0; x < extent.cx; ++x) {
      picture.Pixels.push_back(static_cast<uint32_t>(platform::ColorToRGB(bitmap.Pixel(x, y))));
    }
  }
  return picture;
}

}  // namespace e2e
