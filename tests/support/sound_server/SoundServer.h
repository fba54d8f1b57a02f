#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace audio::testing {

enum class ServerKind { PulseAudio, PipeWire };
const char* ServerKindName(ServerKind kind);

class BurstyFeed;

// A private sound server in a fresh temporary folder, reached by this process and every
// program it starts: Start sets XDG_RUNTIME_DIR, HOME, XDG_CONFIG_HOME, PULSE_RUNTIME_PATH
// and PULSE_SERVER here (the destructor puts the earlier values back).
//
// It has two null sinks, 16-bit mono 22050 Hz with nothing resampled: OutSink, the default
// sink (what a program plays), and MicSink (what a test feeds), whose monitor MicSource is
// the default source (a program's microphone). What is played into a sink comes back from
// its monitor sample for sample.
//
// One server at a time per process: the environment is process-wide. Not thread-safe.
class SoundServer {
 public:
  static constexpr const char* OutSink = "orlenvo_out";
  static constexpr const char* OutMonitor = "orlenvo_out.monitor";
  static constexpr const char* MicSink = "orlenvo_mic";
  static constexpr const char* MicSource = "orlenvo_mic.monitor";

  // Null when the server cannot run here (a program missing, no answer), with the reason.
  static std::unique_ptr<SoundServer> Start(ServerKind kind, std::string& whyNot);
  ~SoundServer();  // kills every server process and removes the folder
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  ServerKind Kind() const { return kind_; }
  std::string Dir() const { return dir_; }
  // Every process of the server (for PipeWire: pipewire, wireplumber, pipewire-pulse and
  // their bus).
  std::vector<pid_t> Pids() const { return server_.GroupPids(); }

  // SIGSTOP to every server process: the server hangs, its clients' calls wait.
  void Pause();
  // SIGCONT: it goes on.
  void Resume();
  // SIGKILL: the server dies and its clients lose their connection.
  void Kill();

  // Runs `pactl ARGS` against this server: true when it exits with 0; its output in `output`.
  bool Pactl(const std::string& args, std::string* output = nullptr) const;

  // One more null sink, 16-bit mono 22050 Hz; its monitor is NAME.monitor.
  bool AddNullSink(const std::string& name, std::string& whyNot);

  // A capture source NAME that delivers in bursts of burstMs: it has nothing for burstMs, then
  // all that was said meanwhile at once (as some servers give to monitors and network
  // sources). What it delivers is given to FeedBursty. PulseAudio only: PipeWire paces every
  // source by its graph clock (false, with the reason).
  bool AddBurstySource(const std::string& name, int burstMs, std::string& whyNot);
  // Starts delivering `samples` through the bursty source NAME from now on, in real time,
  // one burst each burstMs; silence once they are delivered. Replaces an earlier feed.
  bool FeedBursty(const std::string& name, std::vector<int16_t> samples);

 private:
  SoundServer(ServerKind kind, std::string dir);
  bool StartPulseAudio(std::string& whyNot);
  bool StartPipeWire(std::string& whyNot);
  bool WaitForAnswer(std::string& whyNot);
  bool SetUpSinks(std::string& whyNot);
  void SetEnvironment(const std::string& name, const std::string& value);
  void RestoreEnvironment();

  ServerKind kind_;
  std::string dir_;
  test_support::ChildProcess server_;
  bool paused_ = false;
  std::map<std::string, std::optional<std::string>> savedEnvironment_;
  std::map<std::string, std::unique_ptr<BurstyFeed>> burstyFeeds_;
};

}  // namespace audio::testing
