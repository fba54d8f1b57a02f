#pragma once

// The headless backend: the services in memory, for tests and windowless runs.
// Implements:
//  - LoopDriver (HeadlessLoopDriver): a clock only the test moves; no native events.
//  - WindowSystem (HeadlessWindowSystem): windows in memory whose pixels, shape and place a
//    test reads, with mouse, key and file-drop input injected at screen points.
//  - WaveSystem (ScriptedWaveSystem): devices that move buffers only when the test says, any
//    call of which can be made to fail.
//  - SoundFileReader and UserFolders (ScriptedSoundFileReader.h), FileSystem
//    (ScriptedFileSystem), GlobalMemory
//    (ScriptedGlobalMemory): answers and failures the test sets.
//  - HeadlessEnvironment: the loop and the windows installed, message boxes recorded.
// Does not:
//  - Draw text with real fonts (the built-in box font draws), show display scales, or release
//    memory pages.
//  - Install the scripted sound, files, folders or memory: a test installs those it needs
//    through its own ServicesScope.

#include <deque>
#include <functional>
#include <memory>

#include "platform/backend/headless/HeadlessLoopDriver.h"
#include "platform/backend/headless/HeadlessWindowSystem.h"
#include "platform/components/Dialogs.h"
#include "platform/components/Forms.h"
#include "platform/services/EventLoop.h"
#include "platform/services/ServicesScope.h"

namespace platform::headless {

// Everything a windowing test needs, installed for the object's lifetime: a headless loop
// driver with a manual clock, the main EventLoop, the headless window system, and Application
// and Screen. Message boxes are recorded and dismissed at once unless told otherwise.
//
//   HeadlessEnvironment env;
//   auto* form = new TForm(Application);  ...  form->Show();
//   env.Windows().Click(x, y);            // post input at screen points
//   env.Loop().ProcessPending();          // dispatch it
//   env.Window(*form)->Shown.At(3, 4);    // what the window shows
//
// Only one may exist at a time.
class HeadlessEnvironment {
 public:
  HeadlessEnvironment();
  ~HeadlessEnvironment();
  HeadlessEnvironment(const HeadlessEnvironment&) = delete;
  HeadlessEnvironment& operator=(const HeadlessEnvironment&) = delete;

  HeadlessLoopDriver& Driver() { return driver_; }
  EventLoop& Loop() { return loop_; }
  HeadlessWindowSystem& Windows() { return windows_; }

  // The native window of a form (null before it has one).
  const HeadlessWindowSystem::Window* Window(const TForm& form) const;

  // Input scripts: `steps` run one at a time, each when the loop has nothing left to do (from
  // the driver's OnIdle), so each step's input is handled before the next is injected, also
  // inside nested loops (modal windows, message boxes, the window move). Once the steps have
  // run, a loop that would wait again throws std::runtime_error (nothing more would arrive),
  // until ClearScript.
  //   Script(steps): installs the steps for whatever runs the loop next (e.g. ShowModal).
  //   RunScript(steps): installs them and dispatches until they have run and nothing is left.
  void Script(std::deque<std::function<void()>> steps);
  void RunScript(std::deque<std::function<void()>> steps);
  void ClearScript();
  bool ScriptDone() const { return !script_ || script_->empty(); }

  // Message boxes shown so far.
  const std::vector<MessageBoxInfo>& MessageBoxes() const { return messageBoxes_; }
  // With false, message boxes stay up until DismissMessageBox (or their OK button is clicked).
  void SetAutoDismissMessageBoxes(bool autoDismiss) { autoDismiss_ = autoDismiss; }
  bool MessageBoxShown() const { return static_cast<bool>(dismiss_); }
  void DismissMessageBox();

 private:
  HeadlessLoopDriver driver_;
  EventLoop loop_;
  HeadlessWindowSystem windows_;
  ServicesScope services_;
  std::unique_ptr<ApplicationScope> application_;
  std::vector<MessageBoxInfo> messageBoxes_;
  bool autoDismiss_ = true;
  std::function<void()> dismiss_;
  std::shared_ptr<std::deque<std::function<void()>>> script_;
};

}  // namespace platform::headless
