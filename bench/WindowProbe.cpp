// Measures a windowed program the way a user meets it: the time from its start to the map
// of its first top-level window, its resident memory with the window up, and the CPU it
// uses over a stretch of idling and, optionally, while a shell command drives it.
//
//   orlenvo_bench_window_probe [--idle SECONDS] [--drive "COMMAND" SECONDS] -- PROGRAM ARGS...
//
// Prints one line: map_ms=... rss_kb=... idle_cpu_pct=... [drive_cpu_pct=...]
// Needs DISPLAY. The program is sent SIGTERM at the end (and SIGKILL if it lingers).
#include <X11/Xlib.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// CPU time of every live thread of `pid`, in nanoseconds (scheduler statistics, ns exact).
long long CpuNanos(pid_t pid) {
  long long total = 0;
  std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* tasks = opendir(dir.c_str());
  if (tasks == nullptr) {
    return -1;
  }
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') {
      continue;
    }
    std::ifstream stat(dir + "/" + entry->d_name + "/schedstat");
    long long onCpu = 0;
    if (stat >> onCpu) {
      total += onCpu;
    }
  }
  closedir(tasks);
  return total;
}

long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::strtol(line.c_str() + 6, nullptr, 10);
    }
  }
  return -1;
}

double CpuPercentOver(pid_t pid, double seconds) {
  long long before = CpuNanos(pid);
  Clock::time_point start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  long long after = CpuNanos(pid);
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  return 100.0 * static_cast<double>(after - before) / 1e9 / wall;
}

int Usage() {
  std::fprintf(stderr,
               "usage: orlenvo_bench_window_probe [--idle S] [--drive CMD S] -- PROGRAM ARGS...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double idleSeconds = 10.0;
  std::string driveCommand;
  double driveSeconds = 0.0;
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--idle" && i + 1 < argc) {
      idleSeconds = std::atof(argv[++i]);
    } else if (arg == "--drive" && i + 2 < argc) {
      driveCommand = argv[++i];
      driveSeconds = std::atof(argv[++i]);
    } else if (arg == "--") {
      ++i;
      break;
    } else {
      return Usage();
    }
  }
  if (i >= argc) {
    return Usage();
  }

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open display\n");
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  Clock::time_point start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    execvp(argv[i], argv + i);
    _exit(127);
  }

  // First top-level map: a MapNotify of a child of the root window.
  double mapMs = -1.0;
  Clock::time_point deadline = start + std::chrono::seconds(20);
  while (mapMs < 0 && Clock::now() < deadline) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display)) {
        mapMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        break;
      }
    }
    if (mapMs < 0) {
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) {
        std::fprintf(stderr, "program exited before mapping a window\n");
        return 1;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  XCloseDisplay(display);
  if (mapMs < 0) {
    std::fprintf(stderr, "no window was mapped\n");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return 1;
  }

  // Let start-up settle before reading memory and idle CPU.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  long rssKb = ResidentKb(child);
  double idle = CpuPercentOver(child, idleSeconds);
  std::printf("map_ms=%.1f rss_kb=%ld idle_cpu_pct=%.3f", mapMs, rssKb, idle);
  if (!driveCommand.empty()) {
    if (std::system(driveCommand.c_str()) != 0) {
      std::fprintf(stderr, "\ndrive command failed: %s\n", driveCommand.c_str());
    }
    std::printf(" drive_cpu_pct=%.3f", CpuPercentOver(child, driveSeconds));
  }
  std::printf("\n");

  kill(child, SIGTERM);
  for (int tries = 0; tries < 50; ++tries) {
    if (waitpid(child, nullptr, WNOHANG) == child) {
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return 0;
}
