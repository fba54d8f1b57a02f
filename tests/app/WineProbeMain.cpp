// orlenvo_wine_probe: what the end-to-end tests of orlenvo.exe ask of the Windows side, run
// under the same Wine prefix as the program.
//   orlenvo_wine_probe text IN OUT       each line of IN (UTF-8) as the program's message boxes
//                                        draw it (the form's font through GDI, black on the
//                                        button face): per line its width and height (32-bit
//                                        little-endian), then its 0x00RRGGBB pixels row by row
//   orlenvo_wine_probe music             the Music known folder, as the program finds it
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/win32/Win32FontEngine.h"
#include "platform/backend/win32/Win32UserFolders.h"
#include "platform/services/FontEngine.h"
#include "tests/app/BoxLine.h"

namespace {

void PutWord(std::FILE* out, uint32_t value) {
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
      static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  std::fwrite(bytes, 1, sizeof bytes, out);
}

void PutLine(std::FILE* out, const std::string& line) {
  e2e::TextPicture picture = e2e::DrawBoxLine(line);
  PutWord(out, static_cast<uint32_t>(picture.Width));
  PutWord(out, static_cast<uint32_t>(picture.Height));
  for (uint32_t pixel : picture.Pixels) {
    PutWord(out, pixel);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "text" && argc == 4) {
    // The lines come in a file: a command line would not carry every character unchanged.
    std::ifstream in(argv[2], std::ios::binary);
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!in || out == nullptr) {
      std::fprintf(stderr, "orlenvo_wine_probe: cannot read %s or write %s\n", argv[2], argv[3]);
      return 1;
    }
    platform::win32::Win32FontEngine fonts;
    platform::FontEngine::SetCurrent(&fonts);
    for (std::string line; std::getline(in, line);) {
      PutLine(out, line);
    }
    platform::FontEngine::SetCurrent(nullptr);
    return std::fclose(out) == 0 ? 0 : 1;
  }
  if (command == "music") {
    std::optional<std::string> folder = platform::win32::Win32UserFolders().MusicFolder();
    if (!folder) {
      std::fprintf(stderr, "orlenvo_wine_probe: no Music folder\n");
      return 1;
    }
    std::printf("%s\n", folder->c_str());
    return 0;
  }
  std::fprintf(stderr, "usage: orlenvo_wine_probe text IN OUT | music\n");
  return 2;
}
