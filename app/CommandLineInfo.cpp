/*
 * Answers --help and --version with ready text instead of starting the program. The caller prints
 * a returned text and exits; an empty optional tells it to go on to the windows. The arguments
 * come from platform::ParamStr, so SetCommandLine must have run first, as main and wWinMain see
 * to.
 */
#include "app/CommandLineInfo.h"

#include "platform/services/CommandLine.h"

namespace app {

namespace {

constexpr const char* kHelp =
    "Usage: orlenvo [Rirav] [FILE]\n"
    "Practise pronunciation: hear a model phrase, record yourself saying it (up to 10\n"
    "seconds), and play your take back, levelled to a fixed loudness.\n"
    "\n"
    "  Rirav      (first argument, exactly so) start without the splash and its phrase\n"
    "  FILE       a sound file (WAV, FLAC, Ogg Vorbis, Opus, MP3, AIFF...) to use as the\n"
    "             model phrase; a file dropped on the window does the same\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Keys: Space plays, or stops what runs; R records; Escape or S stops; M plays the\n"
    "model phrase; Ctrl+S keeps the take as a WAV file in your music folder, under Orlenvo/.\n";

}  // namespace

std::optional<std::string> CommandLineInfo() {
  // Only the first argument counts, compared whole and by case: "Rirav --help" still starts the
  // program.
  const std::string first = platform::ParamStr(1);
  if (first == "--help") {
    return kHelp;
  }
  if (first == "--version") {
    return std::string("orlenvo ") + ORLENVO_VERSION +
           "\n"
           "Copyright (C) 2027 Orlenvo developers.\n"
           "License MIT: <https://opensource.org/licenses/MIT>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
  }
  return std::nullopt;
}

}  // namespace app
