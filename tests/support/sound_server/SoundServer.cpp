#include "tests/support/sound_server/SoundServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/Command.h"
#include "tests/support/sound_server/BurstyFeed.h"

namespace audio::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const kEnvironment[] = {
    "XDG_RUNTIME_DIR", "HOME",       "XDG_CONFIG_HOME", "PULSE_RUNTIME_PATH",
    "PULSE_SERVER",    "PULSE_SINK", "PULSE_SOURCE",    "DBUS_SESSION_BUS_ADDRESS"};

// Every null sink here: the program's own format, so nothing is converted or resampled.
// PulseAudio's null sink renders ahead and rewinds when a stream comes, and a monitor holds
// its data back by as much as the sink may rewind (up to 2 s): without rewinds the monitor
// hears each sample when it is rendered.
std::string NullSinkArguments(ServerKind kind, const std::string& name) {
  return "sink_name=" + name + " rate=22050 channels=1 format=s16le" +
         (kind == ServerKind::PulseAudio ? " norewinds=1" : "");
}

bool ProgramExists(const std::string& name) {
  return test_support::Succeeds("command -v " + name + " >/dev/null 2>&1");
}

}  // namespace

const char* ServerKindName(ServerKind kind) {
  return kind == ServerKind::PulseAudio ? "PulseAudio" : "PipeWire";
}

SoundServer::SoundServer(ServerKind kind, std::string dir) : kind_(kind), dir_(std::move(dir)) {}

std::unique_ptr<SoundServer> SoundServer::Start(ServerKind kind, std::string& whyNot) {
  std::vector<std::string> programs = {"pactl"};
  if (kind == ServerKind::PulseAudio) {
    programs.push_back("pulseaudio");
  } else {
    programs.insert(programs.end(),
                    {"pipewire", "wireplumber", "pipewire-pulse", "dbus-run-session"});
  }
  for (const std::string& program : programs) {
    if (!ProgramExists(program)) {
      whyNot = program + " is not installed";
      return nullptr;
    }
  }
  char pattern[] = "/tmp/orlenvo-sound.XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    whyNot = "cannot make a temporary folder";
    return nullptr;
  }
  std::unique_ptr<SoundServer> server(new SoundServer(kind, pattern));
  const std::string& dir = server->dir_;
  std::error_code error;
  fs::create_directories(dir + "/run/pulse", error);
  fs::create_directories(dir + "/home/.config", error);
  fs::permissions(dir + "/run", fs::perms::owner_all, error);
  server->SetEnvironment("XDG_RUNTIME_DIR", dir + "/run");
  server->SetEnvironment("HOME", dir + "/home");
  server->SetEnvironment("XDG_CONFIG_HOME", dir + "/home/.config");
  server->SetEnvironment("PULSE_RUNTIME_PATH", dir + "/run/pulse");
  server->SetEnvironment("PULSE_SERVER", "unix:" + dir + "/run/pulse/native");
  unsetenv("PULSE_SINK");
  unsetenv("PULSE_SOURCE");
  unsetenv("DBUS_SESSION_BUS_ADDRESS");  // PipeWire gets a bus of its own

  bool started = kind == ServerKind::PulseAudio ? server->StartPulseAudio(whyNot)
                                                : server->StartPipeWire(whyNot);
  if (!started || !server->WaitForAnswer(whyNot) || !server->SetUpSinks(whyNot)) {
    std::ifstream log(dir + "/server.log");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    whyNot += text.empty() ? "" : "\n" + text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
    return nullptr;
  }
  return server;
}

bool SoundServer::StartPulseAudio(std::string& whyNot) {
  // No configuration but the two sinks; its one socket takes every local client.
  server_ = test_support::ChildProcess::Spawn(
      {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
       "--use-pid-file=no", "--log-target=stderr", "--realtime=no", "--high-priority=no", "-L",
       "module-native-protocol-unix auth-anonymous=1 socket=" + dir_ + "/run/pulse/native", "-L",
       "module-null-sink " + NullSinkArguments(kind_, OutSink), "-L",
       "module-null-sink " + NullSinkArguments(kind_, MicSink)},
      dir_ + "/server.log", whyNot);
  return server_.Running();
}

bool SoundServer::StartPipeWire(std::string& whyNot) {
  // Without the rate the graph runs at 48 kHz and resamples every stream of the program. The
  // least cycle is 256 frames (11.6 ms): at the 64 that the instruments' small blocks would
  // ask for, a busy machine makes the graph miss cycles, and every client hears the gap.
  std::error_code error;
  fs::create_directories(dir_ + "/home/.config/pipewire/pipewire.conf.d", error);
  std::ofstream(dir_ + "/home/.config/pipewire/pipewire.conf.d/10-orlenvo-rate.conf")
      << "context.properties = {\n"
         "  default.clock.rate = 22050\n"
         "  default.clock.allowed-rates = [ 22050 ]\n"
         "  default.clock.min-quantum = 128\n"
         "}\n";
  // Headless, on a bus of its own; the session manager comes once the graph is there.
  server_ = test_support::ChildProcess::Spawn(
      {"dbus-run-session", "--", "sh", "-c",
       "pipewire & "
       "for i in $(seq 100); do [ -S \"$XDG_RUNTIME_DIR/pipewire-0\" ] && break; sleep 0.05; "
       "done; wireplumber & pipewire-pulse & wait"},
      dir_ + "/server.log", whyNot);
  return server_.Running();
}

bool SoundServer::WaitForAnswer(std::string& whyNot) {
  auto end = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < end) {
    if (Pactl("info")) {
      return true;
    }
    std::this_thread::sleep_for(50ms);
  }
  whyNot = std::string(ServerKindName(kind_)) + " did not answer within 20 s";
  return false;
}

bool SoundServer::SetUpSinks(std::string& whyNot) {
  if (kind_ == ServerKind::PipeWire) {
    for (const char* sink : {OutSink, MicSink}) {
      if (!AddNullSink(sink, whyNot)) {
        return false;
      }
    }
  }
  // The session manager may come later than the sinks and pick defaults of its own: the
  // defaults are set until they hold.
  auto end = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < end) {
    Pactl(std::string("set-default-sink ") + OutSink);
    Pactl(std::string("set-default-source ") + MicSource);
    std::string sink;
    std::string source;
    if (Pactl("get-default-sink", &sink) && Pactl("get-default-source", &source) &&
        sink == std::string(OutSink) + "\n" && source == std::string(MicSource) + "\n") {
      return true;
    }
    std::this_thread::sleep_for(100ms);
  }
  whyNot = "the default sink and source did not hold";
  return false;
}

SoundServer::~SoundServer() {
  burstyFeeds_.clear();  // their threads end before the server goes
  if (paused_) {
    Resume();
  }
  server_.KillAndWait();
  RestoreEnvironment();
  std::error_code error;
  fs::remove_all(dir_, error);
}

void SoundServer::SetEnvironment(const std::string& name, const std::string& value) {
  if (savedEnvironment_.empty()) {
    for (const char* variable : kEnvironment) {
      const char* old = std::getenv(variable);
      savedEnvironment_[variable] = old ? std::optional<std::string>(old) : std::nullopt;
    }
  }
  setenv(name.c_str(), value.c_str(), 1);
}

void SoundServer::RestoreEnvironment() {
  for (const auto& [name, value] : savedEnvironment_) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

void SoundServer::Pause() {
  server_.SignalGroup(SIGSTOP);
  paused_ = true;
}

void SoundServer::Resume() {
  server_.SignalGroup(SIGCONT);
  paused_ = false;
}

void SoundServer::Kill() {
  burstyFeeds_.clear();
  server_.KillAndWait();
  paused_ = false;
}

bool SoundServer::Pactl(const std::string& args, std::string* output) const {
  // A hung server must not hang the caller: pactl gets a few seconds.
  return test_support::RunCommand("timeout 5 pactl " + args + " 2>&1", output) == 0;
}

bool SoundServer::AddNullSink(const std::string& name, std::string& whyNot) {
  std::string output;
  if (!Pactl("load-module module-null-sink " + NullSinkArguments(kind_, name), &output)) {
    whyNot = "cannot load a null sink " + name + ": " + output;
    return false;
  }
  return true;
}

bool SoundServer::AddBurstySource(const std::string& name, int burstMs, std::string& whyNot) {
  if (burstMs <= 0 || burstyFeeds_.count(name) != 0) {
    whyNot = "a bursty source needs a new name and a burst length";
    return false;
  }
  if (kind_ == ServerKind::PipeWire) {
    // Its pipe source is paced by the graph's clock and reads a quantum (at most 2048
    // frames) each cycle: what the FIFO gets in bursts comes out evenly, never in bursts.
    whyNot = "PipeWire paces a pipe source by its graph clock: it cannot deliver in bursts";
    return false;
  }
  // The source makes the FIFO itself.
  std::string fifo = dir_ + "/" + name + ".fifo";
  std::string output;
  if (!Pactl("load-module module-pipe-source source_name=" + name + " file=" + fifo +
                 " rate=22050 channels=1 format=s16le",
             &output)) {
    whyNot = "cannot load a pipe source: " + output;
    return false;
  }
  // The source holds the FIFO open for reading once it is loaded; a writer that finds no
  // reader yet tries again.
  int fd = -1;
  for (int i = 0; i < 100 && fd < 0; ++i) {
    fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      std::this_thread::sleep_for(20ms);
    }
  }
  if (fd < 0) {
    whyNot = "the pipe source does not read its FIFO";
    return false;
  }
  // Room for a whole burst of many seconds: the writer never waits on the reader.
  fcntl(fd, F_SETPIPE_SZ, 1 << 20);
  burstyFeeds_[name] = std::make_unique<BurstyFeed>(fd, burstMs);
  return true;
}

bool SoundServer::FeedBursty(const std::string& name, std::vector<int16_t> samples) {
  auto feed = burstyFeeds_.find(name);
  if (feed == burstyFeeds_.end()) {
    return false;
  }
  feed->second->Feed(std::move(samples));
  return true;
}

}  // namespace audio::testing
