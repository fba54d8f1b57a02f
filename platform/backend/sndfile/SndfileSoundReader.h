#pragma once

// The sound-file backend: sound files read on Linux.
// Implements:
//  - SoundFileReader (SndfileSoundReader): every format libsndfile reads, from regular files
//    only (RegularFile), mixed to mono and brought to the program's rate by libsamplerate
//    (StreamResampler).
// Does not:
//  - Write files (kept takes are written through platform/services: WavFile, NewFile), or
//    read more than one file at a time.

#include <cstddef>
#include <string>

#include "platform/services/SoundFile.h"

namespace platform::sndfile {

// Sound files through libsndfile (every format it reads: WAV, AIFF, FLAC, Ogg Vorbis, Opus,
// MP3 and more), mixed to mono and brought to the program's rate by libsamplerate. Holds no
// state between reads; one read at a time (libsndfile keeps the fault of a failed open in one
// place for the process).
class SndfileSoundReader final : public SoundFileReader {
 public:
  SoundFileResult Read(const std::string& path, size_t maxSamples) override;
};

}  // namespace platform::sndfile
