// Every format the reader is asked for, from one stereo speech source, against an independent
// conversion of the same encoded file by sox (and the codecs' own decoders where sox has none).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "platform/backend/sndfile/SndfileSoundReader.h"
#include "tests/platform/backend/sndfile/SoundFixtures.h"
#include "tests/support/Command.h"

namespace {

using platform::SoundFileError;
using sndfile_test::Shell;
using test_support::Quoted;

constexpr size_t kNoLimit = 10 * 22050;

struct Format {
  const char* name;
  const char* extension;
  // Makes `out` from the 44100-Hz stereo 16-bit WAV `in`.
  const char* encode;
  // A decoder that is not libsndfile, to a file sox reads; empty where sox reads `out` itself.
  const char* decode;
};

// %in, %out and %dec in the commands stand for the paths.
const Format kFormats[] = {
    {"wav_u8", ".wav", "sox %in -b 8 -e unsigned-integer %out.wav", ""},
    {"wav_s16", ".wav", "sox %in -b 16 -e signed-integer %out.wav", ""},
    {"wav_s24", ".wav", "sox %in -b 24 -e signed-integer %out.wav", ""},
    {"wav_s32", ".wav", "sox %in -b 32 -e signed-integer %out.wav", ""},
    {"wav_f32", ".wav", "sox %in -b 32 -e floating-point %out.wav", ""},
    {"wav_f64", ".wav", "sox %in -b 64 -e floating-point %out.wav", ""},
    {"flac", ".flac", "flac --silent -o %out.flac %in", ""},
    {"vorbis", ".ogg", "oggenc --quiet -o %out.ogg %in", ""},
    {"opus", ".opus", "opusenc --quiet %in %out.opus", "opusdec --quiet %out.opus %dec"},
    {"mp3", ".mp3", "lame --quiet %in %out.mp3", "lame --quiet --decode %out.mp3 %dec"},
    {"aiff", ".aiff", "sox %in %out.aiff", ""},
};

std::string Expand(std::string command, const std::string& in, const std::string& out,
                   const std::string& dec) {
  for (const auto& [key, value] :
       {std::pair{std::string("%in"), in}, {"%out", out}, {"%dec", dec}}) {
    for (size_t at = command.find(key); at != std::string::npos; at = command.find(key)) {
      // 'path'.ext reads as one word to the shell.
      command.replace(at, key.size(), Quoted(value));
    }
  }
  return command;
}

class SoundFormats : public testing::TestWithParam<Format> {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<sndfile_test::TempFolder>();
    // Speech on the left, the same speech backwards on the right: the channels differ, so
    // the mix is seen.
    const std::string speech = folder_->File("speech.wav");
    const std::string forward = folder_->File("forward.wav");
    const std::string backward = folder_->File("backward.wav");
    ok_ =
        Shell("espeak-ng -w " + Quoted(speech) +
              " 'Rirav practises the long vowels of a short phrase, slowly and then quickly.'") &&
        Shell("sox " + Quoted(speech) + " -r 44100 " + Quoted(forward)) &&
        Shell("sox " + Quoted(forward) + " " + Quoted(backward) + " reverse") &&
        Shell("sox -M " + Quoted(forward) + " " + Quoted(backward) + " -b 16 " + Quoted(Source()));
  }
  static void TearDownTestSuite() { folder_.reset(); }
  static std::string Source() { return folder_->File("source.wav"); }

  static std::unique_ptr<sndfile_test::TempFolder> folder_;
  static bool ok_;
};
std::unique_ptr<sndfile_test::TempFolder> SoundFormats::folder_;
bool SoundFormats::ok_ = false;

TEST_P(SoundFormats, ReadsAsTheReferenceConversionHearsIt) {
  ASSERT_TRUE(ok_) << "the source could not be made";
  const Format& format = GetParam();
  const std::string base = folder_->File(format.name);
  const std::string decoded = base + "-decoded.wav";
  ASSERT_TRUE(Shell(Expand(format.encode, Source(), base, decoded)));
  const std::string encoded = base + format.extension;
  std::string readBySox = encoded;
  if (*format.decode != '\0') {
    ASSERT_TRUE(Shell(Expand(format.decode, Source(), base, decoded)));
    readBySox = decoded;
  }
  const std::string reference = base + "-reference.raw";
  ASSERT_TRUE(Shell("sox " + Quoted(readBySox) + " -r 22050 -c 1 -b 16 -e signed-integer -t raw " +
                    Quoted(reference)));
  const std::vector<int16_t> expected = sndfile_test::ReadRaw16(reference);
  ASSERT_FALSE(expected.empty());

  platform::sndfile::SndfileSoundReader reader;
  const platform::SoundFileResult result = reader.Read(encoded, kNoLimit);
  ASSERT_EQ(result.Error, SoundFileError::None) << result.Detail;
  EXPECT_FALSE(result.Cut);
  // 192192 frames at 44100 Hz are 96096 at 22050; a lossy codec may pad a little.
  EXPECT_NEAR(static_cast<double>(result.Samples.size()), 96096.0, 64.0);
  // Lined up with the reference: a codec's delay left in would show as a shift.
  long lag = 0;
  const double correlation = sndfile_test::BestCorrelation(result.Samples, expected, 32, &lag);
  EXPECT_GE(correlation, 0.99) << "at a shift of " << lag << " samples";
  EXPECT_LE(std::labs(lag), 4);
}

void PrintTo(const Format& format, std::ostream* out) {
  *out << format.name;
}

INSTANTIATE_TEST_SUITE_P(Formats, SoundFormats, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<Format>& param) {
                           return std::string(param.param.name);
                         });

// At the program's own rate and format nothing is converted: the samples come back as written.
TEST(SoundFormatsOwnRate, Mono16BitAt22050ComesBackSampleForSample) {
  sndfile_test::TempFolder folder;
  std::vector<int16_t> written(22050);
  uint32_t noise = 12345;
  for (int16_t& s : written) {
    noise = noise * 1103515245U + 12345U;
    s = static_cast<int16_t>(noise >> 16);
  }
  written[0] = -32768;
  written[1] = 32767;
  const std::string raw = folder.File("noise.raw");
  const std::string wav = folder.File("noise.wav");
  sndfile_test::WriteRaw(raw, written);
  ASSERT_TRUE(
      Shell("sox -t raw -r 22050 -c 1 -b 16 -e signed-integer " + Quoted(raw) + " " + Quoted(wav)));

  platform::sndfile::SndfileSoundReader reader;
  const platform::SoundFileResult result = reader.Read(wav, kNoLimit);
  ASSERT_EQ(result.Error, SoundFileError::None) << result.Detail;
  ASSERT_EQ(result.Samples.size(), written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    ASSERT_EQ(result.Samples[i], written[i]) << "sample " << i;
  }
}

}  // namespace
