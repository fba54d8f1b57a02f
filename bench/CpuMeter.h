#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

namespace bench {

// CPU time of the whole process (every thread) against wall time, and the voluntary
// context switches (about one per wake-up of a sleeping thread).
class CpuMeter {
 public:
  CpuMeter() { Read(startCpu_, startSwitches_); }

  void Report(const char* what) const {
    double cpu = 0;
    long switches = 0;
    Read(cpu, switches);
    double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - startWall_).count();
    std::printf("%-34s %6.3f %% of one core, %7.0f wake-ups/s over %.1f s\n", what,
                100.0 * (cpu - startCpu_) / wall,
                static_cast<double>(switches - startSwitches_) / wall, wall);
  }

 private:
  static void Read(double& cpu, long& switches) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    switches = usage.ru_nvcsw;
  }

  std::chrono::steady_clock::time_point startWall_ = std::chrono::steady_clock::now();
  double startCpu_ = 0;
  long startSwitches_ = 0;
};

}  // namespace bench
