#pragma once

// A whole run of the program block that a fault thrown from its main loop ends, with a witness
// owned by the windows: which services were installed before the run, while it ran, as its
// windows went down and after it. The backend's environment is the caller's: `inEnvironment`
// assembles it, as the program's main does, and calls the run it is handed with the loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "app/Program.h"
#include "platform/components/Forms.h"
#include "platform/services/CommandLine.h"
#include "platform/services/EventLoop.h"
#include "tests/support/InstalledServices.h"

namespace test_support {

struct FaultedRun {
  bool FaultReached = false;  // the fault, not another exception, ended the run
  InstalledServices Before;
  InstalledServices During;
  InstalledServices SeenByTheWindows;
  InstalledServices After;
};

using RunInLoop = std::function<void(platform::EventLoop&)>;

// Runs the program (command line "orlenvo") until the fault, `faultAfterMs` after the start.
inline FaultedRun RunUntilFault(uint32_t faultAfterMs,
                                const std::function<void(const RunInLoop&)>& inEnvironment) {
  const char* argv[] = {"orlenvo"};
  platform::SetCommandLine(1, argv);
  FaultedRun run;
  run.Before = NowInstalled();
  try {
    inEnvironment([&](platform::EventLoop& loop) {
      run.During = NowInstalled();
      new ServicesWitness(platform::Application, run.SeenByTheWindows);
      loop.AddTimer(faultAfterMs, [] { throw std::runtime_error("fault in the block"); });
      app::RunProgram();
    });
  } catch (const std::runtime_error& fault) {
    run.FaultReached = std::string(fault.what()) == "fault in the block";
  }
  run.After = NowInstalled();
  return run;
}

// What every backend holds to: the run stood on a main loop, windows, a wave system of its own,
// sound files and user folders; the windows went down while all of it was still installed, and
// the services after them.
inline void ExpectWindowsWentDownBeforeTheServices(const FaultedRun& run) {
  EXPECT_TRUE(run.During.Loop && run.During.Windows);
  EXPECT_NE(run.During.Wave, run.Before.Wave);
  EXPECT_NE(run.During.SoundFiles, nullptr);
  EXPECT_NE(run.During.Folders, nullptr);
  EXPECT_EQ(run.SeenByTheWindows, run.During);
  EXPECT_EQ(run.After, run.Before);
  EXPECT_EQ(platform::Application, nullptr);
}

}  // namespace test_support
