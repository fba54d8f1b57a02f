#pragma once

// The model phrase, the keys and the kept take as a user meets them, on either target: the
// program on an X server of the test's own and a private sound server (null sinks: what the
// program plays is recorded from the out sink's monitor; the microphone is fed speech), keys
// typed by xdotool at the focused window, files dropped as a file manager drops them, message
// boxes found on the screen by their lines as the program's own font engine draws them (the
// Linux program's in this process, orlenvo.exe's by orlenvo_wine_probe.exe beside it).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/Types.h"
#include "tests/app/BoxLine.h"
#include "tests/app/EndToEndSupport.h"
#include "tests/support/OwnDisplay.h"
#include "tests/support/Screenshot.h"

namespace e2e {

constexpr int kRate = 22050;
constexpr int kPeak = 30000;
constexpr const char* kModelWords = "Practice makes perfect";
constexpr const char* kTakeWords = "Say it again, slowly, and listen.";
constexpr const char* kStaysAsItWas = "The model phrase stays as it was.";

// `text` without the line ends at its end.
std::string Trimmed(std::string text);

class ModelEndToEndFixture : public EndToEndTest {
 protected:
  explicit ModelEndToEndFixture(const Target& on) : on_(on) {}

  void SetUp() override;
  void TearDown() override;

  // espeak-ng's words as a file of `format` at 44100 Hz in stereo, and the reference: what sox
  // (lame for MP3) decodes from that file, at 22050 Hz mono 16-bit, levelled by the rule.
  fs::path ModelFile(const std::string& format, std::vector<int16_t>* reference = nullptr);
  // A file as 22050 Hz mono 16-bit samples, by sox.
  std::vector<int16_t> Sox(const fs::path& file);

  // What the out sink's monitor heard from the first sound rendered after `from` up to the
  // last, once `quiet` of silence has followed it.
  std::vector<int16_t> HeardAfter(Clock::time_point from) {
    return HeardAfter(from, std::chrono::milliseconds(700), Limit(std::chrono::seconds(30)));
  }
  std::vector<int16_t> HeardAfter(Clock::time_point from, std::chrono::milliseconds quiet,
                                  std::chrono::milliseconds limit);
  // What the monitor heard from the sample rendered at `from` on, once 700 ms of silence have
  // come; trailing silence left out.
  std::vector<int16_t> HeardSince(Clock::time_point from);

  // Checks that `heard` is the model `reference`: alike throughout, as long within a buffer,
  // levelled to the peak. Prints the figures under `what`.
  void ExpectModel(const std::vector<int16_t>& heard, const std::vector<int16_t>& reference,
                   const std::string& what);

  // A key (xdotool's name) pressed and released (or, with `action` "keydown" or "keyup", only
  // that) on the program's window, once that holds the keyboard focus. The pointer stays where
  // it is.
  void KeyOnMain(const std::string& key, const std::string& action = "key");
  void KeyOnSplash(const std::string& key);

  bool PlayUp() { return MainMismatches(Shot(), kPlayButton) == 0; }
  bool RecUp() { return MainMismatches(Shot(), kRecButton) == 0; }

  // Waits for a message box whose lines start as `lines` do, one under the other; saves the
  // screen as `shotName`; true when it showed. Leaves the first line's picture for DismissBox.
  bool WaitForBox(const std::vector<std::string>& lines, const std::string& shotName) {
    return WaitForBox(lines, shotName, Limit(std::chrono::seconds(10)));
  }
  bool WaitForBox(const std::vector<std::string>& lines, const std::string& shotName,
                  std::chrono::milliseconds limit);
  // Dismisses the box in front with Return, as the user does; true once it is gone.
  bool DismissBox();

  // Speech into the microphone, said again and again, from now on.
  std::vector<int16_t> StartFeed();
  // The splash shows and the built-in intro plays under it, its first second as it sounds
  // (fatal when neither comes within 10 s). `launched`: when the program was started.
  void ExpectTheIntroUnderTheSplash(Clock::time_point launched);
  // Records with the R key for `seconds` and stops with `stopKey`; the seconds it recorded.
  double RecordByKeys(double seconds, const std::string& stopKey);
  // The take played by Space: what was heard, once Play is up again.
  std::vector<int16_t> PlayTakeBySpace();

  // Drops `file` on the screen point as a file manager does.
  void Drop(int x, int y, const fs::path& file);
  // A point of the main window's face (inside its shape, on no button), on the screen.
  platform::TPoint MainFacePoint();

  // Off, and the program ends.
  void Quit();

  // The user's music folder on this side, and in `named` as the program names it; empty when
  // it cannot be found.
  fs::path MusicFolder(std::string& named);
  // A file's path as the program takes it in its arguments.
  std::string ProgramPath(const fs::path& path) const {
    return target.Windows ? WindowsPath(path) : path.string();
  }

  // Under Wine: a Windows program of the build run in the run's prefix, as a shell command
  // line; a Unix path as the program sees it (on Wine's Z: drive, the root), and the Unix path
  // behind a Windows path of the prefix.
  std::string InWine(const fs::path& exe, const std::string& args);
  static std::string WindowsPath(const fs::path& path);
  fs::path UnixPath(const std::string& windows);

  std::unique_ptr<test_support::OwnDisplay> display;
  fs::path home;   // the Linux program's user's home
  fs::path music;  // the user's music folder, as this side sees it
  fs::path probe;  // orlenvo_wine_probe.exe (under Wine)

 private:
  enum class Window { Main, Splash };
  // The program's visible window, found as the target finds it; empty when none is there.
  std::string FindWindow(Window which);
  void KeyOn(Window which, const std::string& key, const std::string& action);
  // The lines as the program's boxes draw them.
  std::vector<TextPicture> Drawn(const std::vector<std::string>& lines);

  Target on_;
  TextPicture boxFirstLine_;
};

// The fixture on one target, for the tests of that target alone.
template <const Target& On>
class ModelEndToEndOn : public ModelEndToEndFixture {
 protected:
  ModelEndToEndOn() : ModelEndToEndFixture(On) {}
};

}  // namespace e2e
