// How fast the program answers on a real sound server, beside a bare SDL program (the floor):
// press to sound for Play, press to capture for Rec, Stop to silence, Stop to the button's new
// look, and the CPU of the program and of the server while recording and playing. Not a test:
// it prints a table. Run it through bench/latency/latency.sh, which provides the display.
//   orlenvo_latency_bench PROGRAM BARE_PLAYER [--presses N] [--kind pulseaudio|pipewire|both]
// (--presses 0: the CPU figures only)
//
// Clicks go through XTest at the main window's buttons (bench/program_session.sh has the same
// points); what was heard is timed by recorders on the monitors of the program's sink and of
// the floor's own sink; the microphone hears a ramp, so a take tells which moment it starts at.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Stats.h"
#include "XScreen.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/sound_server/Feeder.h"
#include "tests/support/sound_server/MonitorRecorder.h"
#include "tests/support/sound_server/Ramp.h"
#include "tests/support/sound_server/SoundServer.h"

namespace {

using namespace std::chrono_literals;
using namespace audio::testing;
using bench::Figure;
using bench::XScreen;
using test_support::ChildProcess;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}
double SamplesMs(int64_t samples) {
  return static_cast<double>(samples) * 1000.0 / SampleRate;
}

// The main window sits at the screen's bottom right; its buttons in client coordinates.
struct MainWindow {
  int left = 0;
  int top = 0;
  struct Point {
    int x, y;
  };
  Point Rec() const { return {left + 59, top + 137}; }
  Point Play() const { return {left + 60, top + 85}; }
  Point Stop() const { return {left + 137, top + 141}; }
};

// Seconds of CPU of a process (all its threads, the ended ones too) from /proc/PID/stat.
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  size_t close = line.rfind(')');
  if (close == std::string::npos) {
    return 0;
  }
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) {  // utime, stime
      ticks += std::stod(field);
    }
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string ProcessName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

class Session {
 public:
  Session(ServerKind kind, std::string program, std::string bare, int presses)
      : kind_(kind), program_(std::move(program)), bare_(std::move(bare)), presses_(presses) {}
  bool Run();

 private:
  bool SetUp();
  void MeasureRec();
  void MeasurePlay();
  void MeasureCpu();
  void Tell(char command);
  // The ramp position the microphone sounded at `time`.
  std::optional<int64_t> MicPositionAt(Clock::time_point time) const;
  bool WaitUntilHeardSilence(const MonitorRecorder& recorder, Clock::time_point after);

  ServerKind kind_;
  std::string program_;
  std::string bare_;
  int presses_;
  XScreen screen_;
  MainWindow window_;
  std::unique_ptr<SoundServer> server_;
  std::unique_ptr<Feeder> feeder_;
  std::unique_ptr<MonitorRecorder> out_;
  std::unique_ptr<MonitorRecorder> mic_;
  std::unique_ptr<MonitorRecorder> floor_;
  ChildProcess programProcess_;
  ChildProcess bareProcess_;
  int bareCommands_ = -1;
  std::map<std::string, Figure> figures_;
  std::vector<std::string> order_;
  std::vector<std::string> notes_;

  Figure& F(const std::string& name) {
    if (figures_.find(name) == figures_.end()) {
      figures_.emplace(name, Figure(name));
      order_.push_back(name);
    }
    return figures_.at(name);
  }
};

bool Session::SetUp() {
  if (!screen_.Open()) {
    std::fprintf(stderr, "no X display with the XTest extension\n");
    return false;
  }
  window_.left = screen_.Width() - 166;
  window_.top = screen_.Height() - 196;
  std::string whyNot;
  server_ = SoundServer::Start(kind_, whyNot);
  if (!server_ || !server_->AddNullSink("orlenvo_floor", whyNot)) {
    std::fprintf(stderr, "%s: %s\n", ServerKindName(kind_), whyNot.c_str());
    return false;
  }
  // A ramp of whole periods, looped: the microphone's sound names its moment all through.
  feeder_ = Feeder::Start(MakeRamp(0, static_cast<size_t>(RampPeriod) * 20), whyNot,
                          SoundServer::MicSink, true);
  if (feeder_) {
    out_ = MonitorRecorder::Start(whyNot, SoundServer::OutMonitor);
  }
  if (out_) {
    mic_ = MonitorRecorder::Start(whyNot, SoundServer::MicSource);
  }
  if (mic_) {
    floor_ = MonitorRecorder::Start(whyNot, "orlenvo_floor.monitor");
  }
  if (!floor_) {
    std::fprintf(stderr, "instruments: %s\n", whyNot.c_str());
    return false;
  }
  // Both programs reach the server through its PulseAudio protocol.
  if (std::getenv("SDL_AUDIODRIVER") == nullptr) {
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  }
  std::string log = server_->Dir() + "/program.log";
  programProcess_ = ChildProcess::Spawn({program_, "Rirav"}, log, whyNot);
  std::string fifo = server_->Dir() + "/bare.fifo";
  mkfifo(fifo.c_str(), 0600);
  setenv("PULSE_SINK", "orlenvo_floor", 1);
  bareProcess_ = ChildProcess::Spawn({bare_, fifo}, server_->Dir() + "/bare.log", whyNot);
  unsetenv("PULSE_SINK");
  if (!programProcess_.Running() || !bareProcess_.Running()) {
    std::fprintf(stderr, "%s\n", whyNot.c_str());
    return false;
  }
  bareCommands_ = open(fifo.c_str(), O_WRONLY);
  // The main window is up when its Play button is drawn (the screen is black without it).
  MainWindow::Point play = window_.Play();
  std::vector<unsigned long> black = screen_.Pixels(play.x - 10, play.y - 10, 20, 20);
  if (!screen_.WaitForChange(play.x - 10, play.y - 10, 20, 20, black, 15s)) {
    std::ifstream programLog(log);
    std::fprintf(stderr, "the main window did not come; the program said:\n%s\n",
                 std::string(std::istreambuf_iterator<char>(programLog), {}).c_str());
    return false;
  }
  std::this_thread::sleep_for(1s);
  return true;
}

void Session::Tell(char command) {
  if (write(bareCommands_, &command, 1) != 1) {
    notes_.push_back("the bare player did not take a command");
  }
}

std::optional<int64_t> Session::MicPositionAt(Clock::time_point time) const {
  std::optional<int64_t> index = mic_->IndexAt(time);
  std::optional<int64_t> near = feeder_->SampleAt(time);
  std::vector<int16_t> heard = mic_->Samples();
  if (!index || !near || *index < 0 || *index >= static_cast<int64_t>(heard.size())) {
    return std::nullopt;
  }
  return RampPosition(heard[static_cast<size_t>(*index)], *near);
}

bool Session::WaitUntilHeardSilence(const MonitorRecorder& recorder, Clock::time_point after) {
  return recorder.WaitUntilRecorded(after, 5s) && recorder.WaitForSilence(250ms, 15s);
}

// Rec, three seconds, Stop, Play: the take's first and last samples say which moments of the
// microphone's ramp it holds.
void Session::MeasureRec() {
  MainWindow::Point rec = window_.Rec();
  MainWindow::Point stop = window_.Stop();
  MainWindow::Point play = window_.Play();
  for (int press = 0; press < presses_; ++press) {
    screen_.MoveTo(rec.x, rec.y);
    std::this_thread::sleep_for(100ms);
    Clock::time_point pressed = screen_.Press();
    screen_.Release();
    std::this_thread::sleep_for(150ms);
    screen_.MoveTo(stop.x, stop.y);
    std::this_thread::sleep_for(2850ms);
    std::vector<unsigned long> recLook = screen_.Pixels(rec.x - 20, rec.y - 12, 40, 24);
    screen_.Press();
    Clock::time_point released = screen_.Release();
    std::optional<Clock::time_point> answered =
        screen_.WaitForChange(rec.x - 20, rec.y - 12, 40, 24, recLook, 5s);
    if (answered) {
      F("Rec: Stop release to Rec button up (ms)").Add(Ms(*answered - released));
    } else {
      F("Rec: Stop release to Rec button up (ms)").Miss();
    }
    std::this_thread::sleep_for(400ms);
    screen_.MoveTo(play.x, play.y);
    std::this_thread::sleep_for(100ms);
    Clock::time_point playPressed = screen_.Press();
    screen_.Release();
    bool quiet = WaitUntilHeardSilence(*out_, playPressed + 1s);
    std::optional<size_t> first = out_->FirstNonZeroAfter(playPressed);
    std::optional<size_t> last = out_->LastNonZeroBefore(Clock::now());
    std::optional<int64_t> atPress = MicPositionAt(pressed);
    std::optional<int64_t> atStop = MicPositionAt(released);
    std::vector<int16_t> heard = out_->Samples();
    if (!quiet || !first || !last || !atPress || !atStop || *last <= *first) {
      F("Rec: said before the take starts (ms)").Miss();
      F("Rec: said before Stop, not heard at the take's end (ms)").Miss();
      continue;
    }
    std::span<const int16_t> take(heard.data() + *first, *last - *first + 1);
    // A take shorter than a ramp period is levelled by a factor: its values no longer name
    // positions.
    if (*std::max_element(take.begin(), take.end()) != RampPeriod) {
      notes_.push_back("press " + std::to_string(press) + ": the take was levelled, no positions");
      F("Rec: said before the take starts (ms)").Miss();
      F("Rec: said before Stop, not heard at the take's end (ms)").Miss();
      continue;
    }
    std::optional<int64_t> takeFirst = RampPosition(take.front(), *atPress);
    std::optional<int64_t> takeLast = RampPosition(take.back(), *atStop);
    if (takeFirst && takeLast) {
      F("Rec: said before the take starts (ms)").Add(SamplesMs(*takeFirst - *atPress));
      F("Rec: said before Stop, not heard at the take's end (ms)")
          .Add(SamplesMs(*atStop - *takeLast));
      F("Rec: take length (s)").Add(SamplesMs(*takeLast - *takeFirst + 1) / 1000.0);
    }
    // A take is a whole number of 4096-sample buffers: anything else heard means a cut.
    F("Rec: the take heard, whole 4096-sample buffers")
        .Add(static_cast<double>(take.size() / 4096));
    F("Rec: the take heard, samples past whole buffers")
        .Add(static_cast<double>(take.size() % 4096));
    F("Rec: breaks inside the played take (count)")
        .Add(static_cast<double>(FindRampBreaks(take).size()));
    std::this_thread::sleep_for(300ms);
  }
}

// Play and, at the same moment, the floor's open; 0.6 s later Stop and the floor's close.
void Session::MeasurePlay() {
  MainWindow::Point play = window_.Play();
  MainWindow::Point stop = window_.Stop();
  for (int press = 0; press < presses_; ++press) {
    screen_.MoveTo(play.x, play.y);
    std::this_thread::sleep_for(100ms);
    Clock::time_point pressed = screen_.Press();
    Tell('p');
    Clock::time_point told = Clock::now();
    screen_.Release();
    std::this_thread::sleep_for(150ms);
    screen_.MoveTo(stop.x, stop.y);
    std::this_thread::sleep_for(450ms);
    std::vector<unsigned long> playLook = screen_.Pixels(play.x - 20, play.y - 12, 40, 24);
    screen_.Press();
    Clock::time_point released = screen_.Release();
    Tell('s');
    Clock::time_point toldStop = Clock::now();
    std::optional<Clock::time_point> answered =
        screen_.WaitForChange(play.x - 20, play.y - 12, 40, 24, playLook, 5s);
    if (answered) {
      F("Play: Stop release to Play button up (ms)").Add(Ms(*answered - released));
    } else {
      F("Play: Stop release to Play button up (ms)").Miss();
    }
    bool quiet = WaitUntilHeardSilence(*out_, released + 1s) &&
                 WaitUntilHeardSilence(*floor_, toldStop + 1s);
    auto measure = [&](const MonitorRecorder& recorder, Clock::time_point start,
                       Clock::time_point end, const std::string& who) {
      std::optional<size_t> first = recorder.FirstNonZeroAfter(start);
      std::optional<size_t> last = recorder.LastNonZeroBefore(Clock::now());
      if (!quiet || !first || !last || *recorder.TimeOf(*first) > end) {
        F("Play: press to sound, " + who + " (ms)").Miss();
        F("Play: Stop release to silence, " + who + " (ms)").Miss();
        return;
      }
      F("Play: press to sound, " + who + " (ms)").Add(Ms(*recorder.TimeOf(*first) - start));
      F("Play: Stop release to silence, " + who + " (ms)").Add(Ms(*recorder.TimeOf(*last) - end));
      std::vector<int16_t> heard = recorder.Samples();
      F("Play: breaks inside the sound, " + who + " (count)")
          .Add(static_cast<double>(
              FindRampBreaks(std::span<const int16_t>(heard.data() + *first, *last - *first + 1))
                  .size()));
    };
    measure(*out_, pressed, released, "program");
    measure(*floor_, told, toldStop, "bare SDL, 1024 frames");
    std::this_thread::sleep_for(300ms);
  }
}

// CPU over 9 s of a 10-s recording and 9 s of its playback, against 5 s idle, without the
// recorders and with a feed of 200 ms latency (both would make the server work harder than
// the program does).
void Session::MeasureCpu() {
  out_.reset();
  mic_.reset();
  floor_.reset();
  std::string whyNot;
  feeder_.reset();
  feeder_ = Feeder::Start(MakeRamp(0, static_cast<size_t>(RampPeriod) * 20), whyNot,
                          SoundServer::MicSink, true, 200);
  if (!feeder_) {
    notes_.push_back("CPU: no feed: " + whyNot);
  }
  std::vector<pid_t> serverPids = server_->Pids();
  auto measure = [&](const std::string& what, std::chrono::milliseconds span) {
    std::map<pid_t, double> before;
    before[programProcess_.Pid()] = CpuSeconds(programProcess_.Pid());
    for (pid_t pid : serverPids) {
      before[pid] = CpuSeconds(pid);
    }
    Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(span);
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("  CPU %-10s program %5.2f %%", what.c_str(),
                100 * (CpuSeconds(programProcess_.Pid()) - before[programProcess_.Pid()]) / wall);
    double total = 0;
    std::string each;
    for (pid_t pid : serverPids) {
      double share = 100 * (CpuSeconds(pid) - before[pid]) / wall;
      total += share;
      std::string name = ProcessName(pid);
      if (name == "sh" || name.rfind("dbus", 0) == 0) {
        continue;  // the session's bus and shell: counted, not listed
      }
      char part[64];
      std::snprintf(part, sizeof part, " %s %.2f", name.c_str(), share);
      each += part;
    }
    std::printf("   server %5.2f %% (%s )   %% of one core\n", total, each.c_str());
  };
  MainWindow::Point rec = window_.Rec();
  MainWindow::Point play = window_.Play();
  auto look = [&](MainWindow::Point at) { return screen_.Pixels(at.x - 20, at.y - 12, 40, 24); };
  // A click with the pointer taken away again, and whether the button stays down after it.
  auto clickLatches = [&](MainWindow::Point at) {
    std::vector<unsigned long> up = look(at);
    screen_.MoveTo(at.x, at.y);
    std::this_thread::sleep_for(100ms);
    screen_.Press();
    screen_.Release();
    screen_.MoveTo(0, 0);
    std::this_thread::sleep_for(300ms);
    return look(at) != up;
  };
  screen_.MoveTo(0, 0);
  std::this_thread::sleep_for(1s);
  std::vector<unsigned long> recUp = look(rec);
  measure("idle", 5s);
  if (!clickLatches(rec)) {
    notes_.push_back("CPU: the Rec click was not taken");
  }
  std::this_thread::sleep_for(200ms);
  measure("recording", 9s);
  // The 10-s limit ends the recording: Play is enabled again once Rec is up.
  for (int i = 0; i < 100 && look(rec) != recUp; ++i) {
    std::this_thread::sleep_for(50ms);
  }
  std::this_thread::sleep_for(300ms);
  if (!clickLatches(play)) {
    notes_.push_back("CPU: the Play click was not taken");
  }
  std::this_thread::sleep_for(200ms);
  measure("playing", 9s);
}

bool Session::Run() {
  if (!SetUp()) {
    return false;
  }
  std::printf("# %s, %d presses: median, 90th percentile, max\n", ServerKindName(kind_), presses_);
  MeasureRec();
  MeasurePlay();
  for (const std::string& name : order_) {
    figures_.at(name).Print();
  }
  if (feeder_->Underruns() > 0) {
    notes_.push_back("the feed underran " + std::to_string(feeder_->Underruns()) + " times");
  }
  MeasureCpu();
  for (const std::string& note : notes_) {
    std::printf("  note: %s\n", note.c_str());
  }
  Tell('q');
  close(bareCommands_);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PROGRAM BARE_PLAYER [--presses N] [--kind K]\n", argv[0]);
    return 2;
  }
  int presses = 40;
  std::string kinds = "both";
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--presses") == 0) {
      presses = std::max(0, std::atoi(argv[i + 1]));  // 0: the CPU figures only
    } else if (std::strcmp(argv[i], "--kind") == 0) {
      kinds = argv[i + 1];
    }
  }
  bool ok = true;
  for (ServerKind kind : {ServerKind::PulseAudio, ServerKind::PipeWire}) {
    std::string name = kind == ServerKind::PulseAudio ? "pulseaudio" : "pipewire";
    if (kinds == "both" || kinds == name) {
      Session session(kind, argv[1], argv[2], presses);
      ok = session.Run() && ok;
    }
  }
  return ok ? 0 : 1;
}
