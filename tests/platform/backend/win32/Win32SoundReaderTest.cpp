#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32SoundReader.h"
#include "platform/backend/win32/Win32Text.h"
#include "platform/backend/win32/Win32UserFolders.h"
#include "platform/services/SoundFile.h"
#include "tests/platform/backend/win32/UnixTools.h"

// The reader on the system's decoders under Wine: sound files made at test time by the Linux
// tools (sox, flac, lame) in a temporary folder, each compared with sox's own conversion of the
// same sound to the program's format.

namespace platform::win32 {
namespace {

using win32test::RunShell;

// The Windows name of a Unix path (Wine's Z: drive is the root), UTF-8.
std::string WindowsPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

std::vector<int16_t> ReadRaw16(const std::string& unixPath) {
  std::ifstream in(WindowsPath(unixPath), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string data = bytes.str();
  std::vector<int16_t> samples(data.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(data[2 * i]) |
                                      (static_cast<uint8_t>(data[2 * i + 1]) << 8));
  }
  return samples;
}

// The best normalised correlation of `a` and `b` over shifts of b up to `maxLag` either way,
// on the part they share.
double BestCorrelation(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int maxLag,
                       int* bestLag) {
  double best = -1.0;
  for (int lag = -maxLag; lag <= maxLag; ++lag) {
    double ab = 0.0;
    double aa = 0.0;
    double bb = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
      const auto j = static_cast<ptrdiff_t>(i) + lag;
      if (j < 0 || j >= static_cast<ptrdiff_t>(b.size())) {
        continue;
      }
      const double x = a[i];
      const double y = b[static_cast<size_t>(j)];
      ab += x * y;
      aa += x * x;
      bb += y * y;
    }
    const double r = aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : -1.0;
    if (r > best) {
      best = r;
      *bestLag = lag;
    }
  }
  return best;
}

class Win32SoundReaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bool ok = false;
    folder_ = RunShell("mktemp -d /tmp/orlenvo-sound-XXXXXX", &ok);
    ASSERT_TRUE(ok);
    while (!folder_.empty() && folder_.back() == '\n') {
      folder_.pop_back();
    }
    // 1.5 s of two channels that differ (a sweep and a tone), the source of every format.
    Make("sox -n -r 44100 -c 2 -b 16 source.wav synth 1.5 sine 200-3000 sine 440 gain -3");
  }
  static void TearDownTestSuite() {
    if (!folder_.empty()) {
      RunShell("rm -rf " + Quoted(folder_));
    }
  }

  // Runs `command` in the temporary folder; true when it succeeded.
  static bool Make(const std::string& command) {
    bool ok = false;
    RunShell("cd " + Quoted(folder_) + " && " + command, &ok);
    EXPECT_TRUE(ok) << command;
    return ok;
  }
  static std::string Unix(const std::string& name) { return folder_ + "/" + name; }
  static std::string Path(const std::string& name) { return WindowsPath(Unix(name)); }

  // sox's conversion of `name` (a file sox reads) to the program's format.
  static std::vector<int16_t> Reference(const std::string& name) {
    const std::string raw = name + ".ref.raw";
    if (!Make("sox " + Quoted(name) + " -r 22050 -c 1 -b 16 -e signed -t raw " + raw)) {
      return {};
    }
    return ReadRaw16(Unix(raw));
  }

  Win32SoundReader reader;
  static std::string folder_;
};

std::string Win32SoundReaderTest::folder_;

struct Format {
  const char* Name;
  // Makes Name from source.wav in the folder.
  const char* Make;
  // What sox compares with: Name itself, or a decode of it that sox reads.
  const char* Decoded;
  const char* Decode;
  // How far the decoder's start may lie from sox's (an encoder's padding that one decoder
  // skips and another keeps), in output samples.
  int MaxLag;
};

// What the system's decoders read under Wine with GStreamer's base and good plugins.
const Format kFormats[] = {
    {"pcm16.wav", "cp source.wav pcm16.wav", "pcm16.wav", "", 8},
    {"mono22050.wav", "sox source.wav -r 22050 -c 1 mono22050.wav", "mono22050.wav", "", 8},
    {"float48000.wav", "sox source.wav -r 48000 -e floating-point -b 32 float48000.wav",
     "float48000.wav", "", 8},
    {"u8_8000.wav", "sox source.wav -r 8000 -b 8 -e unsigned u8_8000.wav", "u8_8000.wav", "", 8},
    {"pcm24_96000.wav", "sox source.wav -r 96000 -b 24 pcm24_96000.wav", "pcm24_96000.wav", "", 8},
    {"alaw.wav", "sox source.wav -e a-law alaw.wav", "alaw.wav", "", 8},
    {"six.wav", "sox -n -r 48000 -c 6 six.wav synth 1.5 sine 300 sine 500 sine 700 sine 900",
     "six.wav", "", 8},
    {"sound.flac", "flac -s -f -o sound.flac source.wav", "sound.flac", "", 8},
    {"sound.mp3", "lame --quiet -b 192 source.wav sound.mp3", "sound.mp3.wav",
     "lame --quiet --decode sound.mp3 sound.mp3.wav", 1200},
    {"sound.ogg", "sox source.wav sound.ogg", "sound.ogg", "", 8},
    {"sound.wv", "sox source.wav sound.wv", "sound.wv", "", 8},
    {"sound.opus", "opusenc --quiet source.wav sound.opus", "source.wav", "", 1200},
    // The content decides, not the name.
    {"mp3-named.wav", "lame --quiet -b 192 source.wav mp3-named.wav", "mp3-named.decoded.wav",
     "lame --quiet --decode mp3-named.wav mp3-named.decoded.wav", 1200},
    {"flac-unnamed", "flac -s -f -o flac-unnamed source.wav", "source.wav", "", 8},
    // Cut short where these decoders take the cut for the end (the length they state follows
    // the file's size): the sound up to it.
    {"data-cut.wav", "head -c 30000 source.wav > data-cut.wav", "data-cut.wav", "", 8},
    {"data-cut.mp3",
     "lame --quiet -b 192 source.wav cut.mp3 && head -c 6000 cut.mp3 > data-cut.mp3",
     "data-cut.mp3.wav", "lame --quiet --decode data-cut.mp3 data-cut.mp3.wav", 1200},
};

// A run that reads no sound file never loads Media Foundation: the reader starts it at its first
// read. (Each test runs in a process of its own under ctest; run together with the others, one
// of them may have loaded it first.)
TEST_F(Win32SoundReaderTest, MediaFoundationIsLoadedByTheFirstReadNotByTheReader) {
  if (GetModuleHandleW(L"mfplat.dll") != nullptr) {
    GTEST_SKIP() << "an earlier test of this process loaded Media Foundation";
  }
  Win32SoundReader fresh;
  EXPECT_EQ(GetModuleHandleW(L"mfplat.dll"), nullptr);
  EXPECT_EQ(GetModuleHandleW(L"mfreadwrite.dll"), nullptr);
  ASSERT_TRUE(Make("cp source.wav first.wav"));
  const SoundFileResult result = fresh.Read(Path("first.wav"), 22050 * 10);
  EXPECT_EQ(result.Error, SoundFileError::None) << result.Detail;
  EXPECT_NE(GetModuleHandleW(L"mfplat.dll"), nullptr);
}

TEST_F(Win32SoundReaderTest, FormatsMatchSoxConversion) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.Name);
    ASSERT_TRUE(Make(format.Make));
    if (format.Decode[0] != '\0') {
      ASSERT_TRUE(Make(format.Decode));
    }
    const std::vector<int16_t> reference = Reference(format.Decoded);
    ASSERT_GT(reference.size(), 2000u);
    const SoundFileResult result = reader.Read(Path(format.Name), 22050 * 10);
    ASSERT_EQ(result.Error, SoundFileError::None) << result.Detail;
    EXPECT_FALSE(result.Cut);
    EXPECT_NEAR(static_cast<double>(result.Samples.size()), static_cast<double>(reference.size()),
                16.0 + 2.0 * format.MaxLag);
    int lag = 0;
    EXPECT_GE(BestCorrelation(result.Samples, reference, format.MaxLag, &lag), 0.99)
        << "at lag " << lag;
  }
}

// A read cut at maxSamples gives the start of the whole read and says so; one that fits is
// whole.
TEST_F(Win32SoundReaderTest, CutAtMaxSamples) {
  for (const char* name : {"cut-resampled.wav", "cut-direct.wav"}) {
    SCOPED_TRACE(name);
    const std::string rate = std::string(name) == "cut-direct.wav" ? "22050" : "44100";
    ASSERT_TRUE(Make("sox source.wav -r " + rate + " " + name));
    const SoundFileResult whole = reader.Read(Path(name), 22050 * 10);
    ASSERT_EQ(whole.Error, SoundFileError::None) << whole.Detail;
    ASSERT_EQ(whole.Samples.size(), 33075u);
    for (size_t limit : {size_t{0}, size_t{1}, size_t{5000}, size_t{33074}}) {
      const SoundFileResult cut = reader.Read(Path(name), limit);
      ASSERT_EQ(cut.Error, SoundFileError::None) << cut.Detail;
      EXPECT_TRUE(cut.Cut) << limit;
      ASSERT_EQ(cut.Samples.size(), limit);
      EXPECT_TRUE(std::equal(cut.Samples.begin(), cut.Samples.end(), whole.Samples.begin()))
          << limit;
    }
    const SoundFileResult exact = reader.Read(Path(name), 33075);
    EXPECT_FALSE(exact.Cut);
    EXPECT_EQ(exact.Samples, whole.Samples);
  }
}

// A read decodes only as far as its samples need: a cut one never reaches the damage further
// on in the file that a whole read reports.
TEST_F(Win32SoundReaderTest, ACutReadStopsBeforeLaterDamage) {
  ASSERT_TRUE(Make("flac -s -f -o long.flac source.wav && head -c 20000 long.flac > broken.flac"));
  EXPECT_EQ(reader.Read(Path("broken.flac"), 22050 * 10).Error, SoundFileError::Damaged);
  const SoundFileResult cut = reader.Read(Path("broken.flac"), 2000);
  ASSERT_EQ(cut.Error, SoundFileError::None) << cut.Detail;
  EXPECT_TRUE(cut.Cut);
  EXPECT_EQ(cut.Samples.size(), 2000u);
}

// A full-scale square overshoots full scale once resampled: the whole sound is scaled down to
// fit, so its tops ripple as the resampler made them instead of running flat at the limit.
TEST_F(Win32SoundReaderTest, OvershootIsScaledNotClipped) {
  ASSERT_TRUE(Make(
      "sox -n -r 44100 -c 1 -e floating-point -b 32 square.wav synth 0.5 square 1000 gain -n"));
  const SoundFileResult result = reader.Read(Path("square.wav"), 22050 * 10);
  ASSERT_EQ(result.Error, SoundFileError::None) << result.Detail;
  ASSERT_GT(result.Samples.size(), 10000u);
  size_t atLimit = 0;
  int peak = 0;
  for (int16_t s : result.Samples) {
    peak = std::max(peak, std::abs(static_cast<int>(s)));
    atLimit += std::abs(static_cast<int>(s)) >= 32766 ? 1 : 0;
  }
  EXPECT_EQ(peak, 32767);
  EXPECT_LT(atLimit, result.Samples.size() / 100);
}

struct BadInput {
  const char* Name;
  const char* Make;  // empty: nothing is made
  SoundFileError Error;
};

const BadInput kBadInputs[] = {
    {"missing.wav", "", SoundFileError::Missing},
    {"no-folder\\missing.wav", "", SoundFileError::Missing},
    {"folder.wav", "mkdir folder.wav", SoundFileError::NotSound},
    {"notes.txt", "printf 'Not a sound at all, only words.\\n%.0s' $(seq 200) > notes.txt",
     SoundFileError::NotSound},
    {"words.wav", "printf 'Words in a file named as a sound.\\n%.0s' $(seq 200) > words.wav",
     SoundFileError::NotSound},
    {"zero-bytes.wav", ": > zero-bytes.wav", SoundFileError::Empty},
    {"no-frames.wav", "sox -n -r 22050 -c 1 -b 16 no-frames.wav trim 0 0", SoundFileError::Empty},
    {"header-cut.wav", "head -c 20 source.wav > header-cut.wav", SoundFileError::NotSound},
    // A sound format that none of the system's decoders knows.
    {"sound.caf", "sox source.wav sound.caf", SoundFileError::NotSound},
    // The file states 1.5 s; its decoder stops at the cut.
    {"data-cut.flac",
     "flac -s -f -o whole.flac source.wav && head -c 20000 whole.flac > data-cut.flac",
     SoundFileError::Damaged},
    // Wine 8's decoder of this format stops after the first frame of a file that states 1.5 s,
    // and says nothing of it.
    {"sound.au", "sox source.wav sound.au", SoundFileError::Damaged},
};

TEST_F(Win32SoundReaderTest, BadInputsGiveTheirErrors) {
  for (const BadInput& input : kBadInputs) {
    SCOPED_TRACE(input.Name);
    if (input.Make[0] != '\0') {
      ASSERT_TRUE(Make(input.Make));
    }
    const SoundFileResult result = reader.Read(Path(input.Name), 22050 * 10);
    EXPECT_EQ(result.Error, input.Error) << result.Detail;
    EXPECT_TRUE(result.Samples.empty());
    EXPECT_FALSE(result.Cut);
  }
}

// A file another program holds without sharing exists but cannot be read.
TEST_F(Win32SoundReaderTest, AFileHeldByAnotherIsUnreadable) {
  ASSERT_TRUE(Make("cp source.wav held.wav"));
  const std::wstring path = WideFromUtf8(Path("held.wav"));
  HANDLE held = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const SoundFileResult result = reader.Read(Path("held.wav"), 22050 * 10);
  CloseHandle(held);
  EXPECT_EQ(result.Error, SoundFileError::Unreadable) << result.Detail;
  EXPECT_EQ(reader.Read(Path("held.wav"), 22050 * 10).Error, SoundFileError::None);
}

// Devices and pipes are refused before anything reads from them: none of these reads may
// wait for a writer or read a device's endless data.
TEST_F(Win32SoundReaderTest, DevicesAndPipesAreRefusedAtOnce) {
  ASSERT_TRUE(Make("mkfifo pipe.wav"));
  const std::string paths[] = {Path("pipe.wav"),         "Z:\\dev\\zero",
                               "Z:\\dev\\urandom",       "NUL",
                               "C:\\somewhere\\con.wav", "\\\\.\\pipe\\orlenvo-test",
                               "//./PhysicalDrive0",     "\\\\?\\GLOBALROOT\\Device\\Null",
                               "\\??\\C:\\windows"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const auto start = std::chrono::steady_clock::now();
    const SoundFileResult result = reader.Read(path, 22050 * 10);
    EXPECT_EQ(result.Error, SoundFileError::NotSound) << result.Detail;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

// A path of any script reaches the system whole (UTF-8 to the wide calls).
TEST_F(Win32SoundReaderTest, PathsOfAnyScript) {
  const std::string name =
      "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xd0\xb7\xd0\xb2\xd1\x83\xd0\xba.wav";
  ASSERT_TRUE(Make("cp source.wav " + Quoted(name)));
  const SoundFileResult result = reader.Read(Path(name), 22050 * 10);
  ASSERT_EQ(result.Error, SoundFileError::None) << result.Detail;
  EXPECT_EQ(result.Samples.size(), 33075u);
}

TEST(Win32UserFoldersTest, MusicFolderIsAnAbsolutePath) {
  Win32UserFolders folders;
  const std::optional<std::string> music = folders.MusicFolder();
  ASSERT_TRUE(music.has_value());
  ASSERT_GE(music->size(), 3u);
  EXPECT_EQ(music->substr(1, 2), ":\\") << *music;
}

}  // namespace
}  // namespace platform::win32
