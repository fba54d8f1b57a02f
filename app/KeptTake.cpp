/*
 * Saves a take as a WAV file and reports the outcome, failure included, as a sentence for the
 * user. KeepTake finds the music folder, appends Orlenvo, and hands a stem made from the time and
 * the encoded bytes to WriteNewFile. Nothing is kept between calls.
 */
#include "app/KeptTake.h"

#include <array>

#include "platform/services/NewFile.h"
#include "platform/services/SoundFile.h"
#include "platform/services/UserFolders.h"
#include "platform/services/WavFile.h"

namespace app {

namespace {

// "Orlenvo 2027-01-03 14-05-09": sorts by time, and holds no character a file system refuses.
std::string FileStem(std::time_t when) {
  std::array<char, 32> text{};
  const std::tm* local = std::localtime(&when);
  // localtime gives null for a time it cannot convert, and strftime gives 0 when the text does not
  // fit, leaving the array's contents unusable.
  if (local == nullptr ||
      std::strftime(text.data(), text.size(), "%Y-%m-%d %H-%M-%S", local) == 0) {
    return "Orlenvo take";
  }
  return std::string("Orlenvo ") + text.data();
}

}  // namespace

std::string KeepTake(std::span<const int16_t> samples, std::time_t when) {
  platform::UserFolders* folders = platform::InstalledUserFolders();
  std::optional<std::string> music;
  if (folders != nullptr) {
    music = folders->MusicFolder();
  }
  if (!music || music->empty()) {
    return "The take could not be kept: the system names no music folder.";
  }
  std::string folder = *music;
  if (folder.back() != '/' && folder.back() != '\\') {
    folder += '/';
  }
  folder += "Orlenvo";
  // Two takes within one second get the same stem, so the message below uses the path the writer
  // reports, not one put together here.
  platform::NewFileResult saved = platform::WriteNewFile(
      folder, FileStem(when), ".wav", platform::WavFileBytes(samples, platform::kSoundFileRate));
  if (!saved.Saved) {
    return "The take could not be kept: " + saved.Error;
  }
  return "The take was kept as " + saved.Path;
}

}  // namespace app
