/*
 * Holds the one sound-file reader pointer, not owned, null until a reader is set.
 */
#include "platform/services/SoundFile.h"

namespace platform {

namespace {
SoundFileReader* installedReader = nullptr;
}  // namespace

SoundFileReader* InstalledSoundFileReader() {
  return installedReader;
}

void SetSoundFileReader(SoundFileReader* reader) {
  installedReader = reader;
}

}  // namespace platform
