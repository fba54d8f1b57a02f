#include "app/Program.h"

#include <exception>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "assets/BuiltInAssets.h"
#include "assets/LZRW1KH.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

namespace app {

namespace {

platform::IconImage BuiltInIcon() {
  platform::IconImage icon;
  icon.Width = 32;
  icon.Height = 32;
  auto rgba = assets::Icon32Rgba();
  icon.Rgba.assign(rgba.begin(), rgba.end());
  return icon;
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
  Application->Run();
  return 0;
}

}  // namespace app
