#include "app/Program.h"

#include <exception>
#include <optional>
#include <vector>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "assets/BuiltInAssets.h"
#include "assets/LZRW1KH.h"
#include "platform/components/Dialogs.h"
#include "platform/components/Forms.h"
#include "platform/services/IconFile.h"
#include "platform/services/PageRelease.h"

namespace app {

std::array<std::span<const uint8_t>, 10> BuiltInPictures() {
  return {assets::MainPicture(), assets::PlayStrip(),     assets::RecStrip(),
          assets::OffStrip(),    assets::MinStrip(),      assets::StopStrip(),
          assets::MainMask2(),   assets::SplashPicture(), assets::SplashButtonStrip(),
          assets::SplashMask2()};
}

std::vector<std::span<const uint8_t>> BuiltInParts() {
  std::vector<std::span<const uint8_t>> parts{assets::IntroBlock()};
  for (std::span<const uint8_t> picture : BuiltInPictures()) {
    parts.push_back(picture);
  }
  for (const assets::IconDrawing& drawing : assets::IconDrawings()) {
    parts.push_back(drawing.Rgba);
  }
  return parts;
}

void GiveBackBuiltInBytes() {
  // Read-only pages of the program's file: whatever reads them again later (an icon set at a
  // change of scale, a repaint, a splash, the model's decoding) reads them back whole. They lie
  // one after another, so the pages where one ends and the next begins go as well.
  platform::ReleaseRereadableParts(BuiltInParts());
}

namespace {

// The built-in 16-colour icon first (the size a window manager takes when it takes one),
// then the drawing at the other sizes of the desktop's icon set, read in place: a size the
// window system never shows stays out of memory.
platform::IconSet BuiltInIcon() {
  platform::IconSet icons;
  if (std::optional<platform::IconImage> icon = platform::ReadIconFile(assets::IconFile())) {
    icons.push_back(std::move(*icon));
  }
  for (const assets::IconDrawing& drawing : assets::IconDrawings()) {
    icons.push_back(
        {.Width = drawing.Size, .Height = drawing.Size, .Rgba = {}, .Lasting = drawing.Rgba});
  }
  return icons;
}

}  // namespace

int RunProgram() {
  using platform::Application;
  try {
    assets::InitializeLzrw1KH();
  } catch (const assets::ELzrw1KHCompressor& fault) {
    platform::ShowMessage(fault.what());
    return 1;
  }
  Application->Initialize();
  Application->SetTitle("Orlenvo");
  Application->SetIcon(BuiltInIcon());
  try {
    Application->CreateForm(Form1);
  } catch (const EStartupFault& fault) {
    platform::ShowMessage(fault.what());
    return 1;
  }
  Application->CreateForm(Form2);
  if (Form1 != nullptr) {
    Form1->OnShow = [given = false](platform::TObject* /*sender*/) mutable {
      if (!given) {
        given = true;
        // Every window made at start has been given its icons (the window system keeps its own
        // copy) and the main window has painted its pictures into its back buffer; the splash's
        // pictures wait, unread, until a splash shows.
        GiveBackBuiltInBytes();
        // The hidden splash built its button's first image when it was made; it is built
        // again at its first paint, if it ever shows.
        if (Form2 != nullptr && !Form2->Visible()) {
          Form2->CoolButton1->ButtonGlyph().ReleaseImages();
        }
        // Decoding, building and painting the windows freed much of what they used.
        platform::ReleaseFreeHeap();
      }
    };
  }
  Application->Run();
  return 0;
}

}  // namespace app
