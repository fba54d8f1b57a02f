// What the reader answers for what is not a usable sound file, and for sound beyond the limit.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/sndfile/SndfileSoundReader.h"
#include "tests/platform/backend/sndfile/SoundFixtures.h"
#include "tests/support/Command.h"
#include "tests/support/LittleEndian.h"

namespace {

using platform::SoundFileError;
using sndfile_test::Shell;
using sndfile_test::TempFolder;
using test_support::Quoted;

constexpr size_t kTenSeconds = 10 * 22050;

// A hang on a pipe or a device would otherwise show only as the test run's time-out.
class HangGuard {
 public:
  HangGuard() { alarm(120); }
  ~HangGuard() { alarm(0); }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
};

std::string MakeTone(const TempFolder& folder, const std::string& name, const std::string& spec) {
  const std::string path = folder.File(name);
  if (!Shell("sox -n " + spec + " " + Quoted(path) + " synth 1 sine 440")) {
    return {};
  }
  return path;
}

std::string Truncated(const std::string& from, const std::string& to, uintmax_t size) {
  std::filesystem::copy_file(from, to);
  std::filesystem::resize_file(to, size);
  return to;
}

// A socket bound at `path` (left there once closed); empty when none could be made.
std::string BoundSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    return {};
  }
  std::copy(path.begin(), path.end(), address.sun_path);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound =
      fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) {
    close(fd);
  }
  return bound ? path : std::string();
}

struct BadInput {
  const char* name;
  std::string (*make)(const TempFolder& folder);
  SoundFileError error;
  const char* detail;  // a part the detail must hold; "" for any that is not empty
};

const BadInput kBadInputs[] = {
    {"missing path", [](const TempFolder& f) { return f.File("nothing-here.wav"); },
     SoundFileError::Missing, "No such file"},
    {"below a file",
     [](const TempFolder& f) {
       std::ofstream(f.File("plain")) << "x";
       return f.File("plain/inside.wav");
     },
     SoundFileError::Missing, ""},
    {"folder",
     [](const TempFolder& f) {
       std::filesystem::create_directory(f.File("folder.wav"));
       return f.File("folder.wav");
     },
     SoundFileError::NotSound, "folder"},
    // No writer ever comes: an open that waited for one would never return.
    {"pipe",
     [](const TempFolder& f) {
       return mkfifo(f.File("pipe.wav").c_str(), 0600) == 0 ? f.File("pipe.wav") : std::string();
     },
     SoundFileError::NotSound, "pipe"},
    {"endless device", [](const TempFolder&) { return std::string("/dev/zero"); },
     SoundFileError::NotSound, "device"},
    {"link to a device",
     [](const TempFolder& f) {
       std::filesystem::create_symlink("/dev/zero", f.File("zero-link.wav"));
       return f.File("zero-link.wav");
     },
     SoundFileError::NotSound, "device"},
    {"socket", [](const TempFolder& f) { return BoundSocket(f.File("socket.wav")); },
     SoundFileError::NotSound, "socket"},
    {"text file",
     [](const TempFolder& f) {
       std::ofstream(f.File("notes.wav")) << "These are words, not a sound.\n";
       return f.File("notes.wav");
     },
     SoundFileError::NotSound, ""},
    {"no bytes",
     [](const TempFolder& f) {
       std::ofstream(f.File("zero.wav")).flush();
       return f.File("zero.wav");
     },
     SoundFileError::NotSound, ""},
    // 2 GB of nothing: refused from its first bytes, nothing more is read.
    {"2-GB sparse file",
     [](const TempFolder& f) {
       const std::string path = f.File("huge.wav");
       return Shell("truncate -s 2G " + Quoted(path)) ? path : std::string();
     },
     SoundFileError::NotSound, ""},
    {"WAV header cut short",
     [](const TempFolder& f) {
       const std::string tone = MakeTone(f, "tone-h.wav", "-r 22050 -c 1 -b 16");
       return tone.empty() ? tone : Truncated(tone, f.File("header-cut.wav"), 30);
     },
     SoundFileError::Damaged, ""},
    {"FLAC cut in its frames",
     [](const TempFolder& f) {
       const std::string tone = MakeTone(f, "tone-f.flac", "-r 44100 -c 2 -b 16");
       return tone.empty() ? tone
                           : Truncated(tone, f.File("frames-cut.flac"),
                                       std::filesystem::file_size(tone) / 2);
     },
     SoundFileError::Damaged, ""},
    {"WAV of no frames",
     [](const TempFolder& f) {
       const std::string path = f.File("silent.wav");
       return Shell("sox -n -r 22050 -c 1 -b 16 " + Quoted(path) + " trim 0 0") ? path
                                                                                : std::string();
     },
     SoundFileError::Empty, ""},
    // Frames, but too few to make one sample at 22050 Hz.
    {"two frames at 192 kHz",
     [](const TempFolder& f) {
       const float frames[] = {0.5F, -0.5F};
       sndfile_test::WriteFloatWav(f.File("blip.wav"), 1, 192000, frames);
       return f.File("blip.wav");
     },
     SoundFileError::Empty, "too short"},
    // 22050 Hz is 441 times 50 Hz, beyond what the converter takes.
    {"a rate of 50 Hz",
     [](const TempFolder& f) {
       const std::vector<float> frames(500, 0.25F);
       sndfile_test::WriteFloatWav(f.File("slow.wav"), 1, 50, frames);
       return f.File("slow.wav");
     },
     SoundFileError::Damaged, "50 Hz"},
};

TEST(SoundFileBadInputs, EachGetsItsErrorAndNoSamples) {
  TempFolder folder;
  platform::sndfile::SndfileSoundReader reader;
  for (const BadInput& input : kBadInputs) {
    SCOPED_TRACE(input.name);
    const std::string path = input.make(folder);
    ASSERT_FALSE(path.empty()) << "the input could not be made";
    HangGuard guard;
    const platform::SoundFileResult result = reader.Read(path, kTenSeconds);
    EXPECT_EQ(result.Error, input.error) << result.Detail;
    EXPECT_TRUE(result.Samples.empty());
    EXPECT_FALSE(result.Cut);
    EXPECT_FALSE(result.Detail.empty());
    EXPECT_NE(result.Detail.find(input.detail), std::string::npos) << result.Detail;
  }
}

// Root reads whatever the rights say, so only an ordinary user can meet a file it may not read.
TEST(SoundFileBadInputs, AFileWithoutReadRightIsUnreadable) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "root may read any file: a file without read right cannot be shown here";
  }
  TempFolder folder;
  const std::string tone = MakeTone(folder, "locked.wav", "-r 22050 -c 1 -b 16");
  ASSERT_FALSE(tone.empty());
  std::filesystem::permissions(tone, std::filesystem::perms::none);
  std::filesystem::create_directory(folder.File("shut"));
  const std::string inShut = MakeTone(folder, "shut/inside.wav", "-r 22050 -c 1 -b 16");
  ASSERT_FALSE(inShut.empty());
  std::filesystem::permissions(folder.File("shut"), std::filesystem::perms::none);

  platform::sndfile::SndfileSoundReader reader;
  for (const std::string& path : {tone, inShut}) {
    SCOPED_TRACE(path);
    const platform::SoundFileResult result = reader.Read(path, kTenSeconds);
    EXPECT_EQ(result.Error, SoundFileError::Unreadable) << result.Detail;
    EXPECT_NE(result.Detail.find("ermission"), std::string::npos) << result.Detail;
    EXPECT_TRUE(result.Samples.empty());
  }
  std::filesystem::permissions(folder.File("shut"), std::filesystem::perms::owner_all);
}

// A file that breaks off inside its samples gives what is there.
TEST(SoundFileBadInputs, AWavCutInItsSamplesGivesTheSamplesThatAreThere) {
  TempFolder folder;
  const std::string tone = MakeTone(folder, "tone.wav", "-r 22050 -c 1 -b 16");
  ASSERT_FALSE(tone.empty());
  const std::string cut = Truncated(tone, folder.File("cut.wav"), 44 + 2 * 1000 + 1);
  platform::sndfile::SndfileSoundReader reader;
  const platform::SoundFileResult whole = reader.Read(tone, kTenSeconds);
  const platform::SoundFileResult result = reader.Read(cut, kTenSeconds);
  ASSERT_EQ(result.Error, SoundFileError::None) << result.Detail;
  ASSERT_EQ(result.Samples.size(), 1000U);
  EXPECT_TRUE(std::equal(result.Samples.begin(), result.Samples.end(), whole.Samples.begin()));
}

// Sound beyond the limit: exactly the limit comes back, marked as cut; at the limit itself,
// nothing is cut.
TEST(SoundFileLimit, ExactlyTheLimitComesBackAndOnlyLongerSoundIsCut) {
  TempFolder folder;
  const std::string own = MakeTone(folder, "own.wav", "-r 22050 -c 1 -b 16");  // 22050 samples
  const std::string other = MakeTone(folder, "other.flac", "-r 48000 -c 2 -b 16");
  ASSERT_FALSE(own.empty());
  ASSERT_FALSE(other.empty());
  platform::sndfile::SndfileSoundReader reader;
  const platform::SoundFileResult whole = reader.Read(own, kTenSeconds);
  ASSERT_EQ(whole.Samples.size(), 22050U);

  struct Case {
    std::string path;
    size_t limit;
    bool cut;
  };
  // 20 s at 100 Hz: each frame makes some 220 samples, and only those the limit needs are made.
  const std::string slow = folder.File("slow.wav");
  const std::vector<float> slowFrames(2000, 0.25F);
  sndfile_test::WriteFloatWav(slow, 1, 100, slowFrames);
  const Case cases[] = {
      {own, 22050, false}, {own, 22049, true},  {own, 1000, true},     {own, 1, true},
      {own, 0, true},      {other, 4410, true}, {other, 22100, false}, {slow, 22050, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " limited to " + std::to_string(c.limit));
    const platform::SoundFileResult result = reader.Read(c.path, c.limit);
    ASSERT_EQ(result.Error, SoundFileError::None) << result.Detail;
    EXPECT_EQ(result.Cut, c.cut);
    if (c.cut) {
      EXPECT_EQ(result.Samples.size(), c.limit);
    }
    if (c.path == own) {
      const size_t kept = std::min(c.limit, whole.Samples.size());
      ASSERT_EQ(result.Samples.size(), kept);
      EXPECT_TRUE(std::equal(result.Samples.begin(), result.Samples.end(), whole.Samples.begin()));
    }
  }
}

// Only what the limit needs is decoded: a FLAC broken in its second half is Damaged when read
// whole, but reads cleanly up to a limit well inside its first half.
TEST(SoundFileLimit, NothingFarPastTheLimitIsDecoded) {
  TempFolder folder;
  const std::string tone = MakeTone(folder, "long.flac", "-r 44100 -c 2 -b 16");
  ASSERT_FALSE(tone.empty());
  const std::string broken =
      Truncated(tone, folder.File("broken.flac"), std::filesystem::file_size(tone) / 2);
  platform::sndfile::SndfileSoundReader reader;
  const platform::SoundFileResult whole = reader.Read(broken, kTenSeconds);
  ASSERT_EQ(whole.Error, SoundFileError::Damaged) << whole.Detail;
  const platform::SoundFileResult start = reader.Read(broken, 2205);
  ASSERT_EQ(start.Error, SoundFileError::None) << start.Detail;
  EXPECT_TRUE(start.Cut);
  EXPECT_EQ(start.Samples.size(), 2205U);
}

// A WAV whose header claims 2 GB of samples, on a sparse file that holds them: reading stops
// at the limit instead of decoding the lot.
TEST(SoundFileLimit, A2GbSoundIsReadOnlyUpToTheLimit) {
  TempFolder folder;
  const std::string tone = MakeTone(folder, "start.wav", "-r 44100 -c 2 -b 16");
  ASSERT_FALSE(tone.empty());
  std::ifstream in(tone, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 44U);
  ASSERT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");  // sox's plain header
  const uint32_t dataBytes = 0x7FFF0000U;
  test_support::Put32(bytes, 4, dataBytes + 36);
  test_support::Put32(bytes, 40, dataBytes);
  const std::string huge = folder.File("huge.wav");
  std::ofstream(huge, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  std::filesystem::resize_file(huge, 44 + uintmax_t{dataBytes});

  platform::sndfile::SndfileSoundReader reader;
  HangGuard guard;
  const platform::SoundFileResult result = reader.Read(huge, kTenSeconds);
  ASSERT_EQ(result.Error, SoundFileError::None) << result.Detail;
  EXPECT_TRUE(result.Cut);
  EXPECT_EQ(result.Samples.size(), kTenSeconds);
}

}  // namespace

namespace {

// A file cut short and written again while it is read: each read gives sound within the limit
// or an error without sound, and never reads past what is there (the sanitizer build sees to
// that).
TEST(SoundFileBadInputs, AFileThatChangesWhileReadGivesSoundOrAnError) {
  TempFolder folder;
  const std::string tone = MakeTone(folder, "steady.flac", "-r 44100 -c 2 -b 16");
  ASSERT_FALSE(tone.empty());
  const std::string moving = folder.File("moving.flac");
  std::filesystem::copy_file(tone, moving);
  const uintmax_t size = std::filesystem::file_size(tone);

  std::atomic<bool> done{false};
  std::thread changer([&] {
    for (uintmax_t step = 0; !done; ++step) {
      std::error_code ignored;
      // The same file throughout (no rename): cut anywhere, then whole again.
      std::filesystem::resize_file(moving, (step * 997) % size, ignored);
      std::filesystem::copy_file(tone, moving, std::filesystem::copy_options::overwrite_existing,
                                 ignored);
    }
  });
  platform::sndfile::SndfileSoundReader reader;
  int sound = 0;
  for (int i = 0; i < 60; ++i) {
    const platform::SoundFileResult result = reader.Read(moving, 22050);
    if (result.Error == SoundFileError::None) {
      ++sound;
      EXPECT_FALSE(result.Samples.empty());
      EXPECT_LE(result.Samples.size(), 22050U);
    } else {
      EXPECT_TRUE(result.Samples.empty());
      EXPECT_FALSE(result.Detail.empty());
    }
  }
  done = true;
  changer.join();
  // Whole again, it reads whole.
  const platform::SoundFileResult after = reader.Read(moving, 22050);
  EXPECT_EQ(after.Error, SoundFileError::None) << after.Detail;
  EXPECT_EQ(after.Samples.size(), 22050U);
  RecordProperty("reads_with_sound", sound);
}

}  // namespace
