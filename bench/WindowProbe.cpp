// Measures a windowed program the way a user meets it: the time from its start to the map
// of its first top-level window, its resident memory with the window up, and the CPU it
// uses over a stretch of idling and, optionally, while a shell command drives it.
//
//   orlenvo_bench_window_probe [--idle SECONDS] [--drive "COMMAND" SECONDS]... -- PROGRAM ARGS...
//
// Prints one line: map_ms=... rss_kb=... idle_cpu_pct=... [drive1_cpu_pct=... drive1_rss_kb=...]...
// Each --drive runs its shell command, then measures the CPU over its seconds and the resident
// memory at their end.
// Needs DISPLAY. The program is sent SIGTERM at the end (and SIGKILL if it lingers).
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// CPU time of the process so far, threads that have ended included, in nanoseconds: user and
// system time from /proc/<pid>/stat, in clock ticks.
long long CpuNanos(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), {});
  size_t end = stat.rfind(')');  // the command name may hold spaces
  if (end == std::string::npos) {
    return -1;
  }
  std::istringstream fields(stat.substr(end + 2));
  std::string field;
  long long utime = 0;
  long long stime = 0;
  // Fields from the state (3rd) on: utime is the 14th, stime the 15th.
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) {
      utime = std::stoll(field);
    } else if (n == 15) {
      stime = std::stoll(field);
    }
  }
  return (utime + stime) * 1000000000LL / sysconf(_SC_CLK_TCK);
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
  std::fprintf(
      stderr,
      "usage: orlenvo_bench_window_probe [--idle S] [--drive CMD S]... -- PROGRAM ARGS...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double idleSeconds = 10.0;
  std::vector<std::pair<std::string, double>> drives;
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--idle" && i + 1 < argc) {
      idleSeconds = std::atof(argv[++i]);
    } else if (arg == "--drive" && i + 2 < argc) {
      std::string command = argv[++i];
      drives.emplace_back(command, std::atof(argv[++i]));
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
  int n = 0;
  for (const auto& [command, seconds] : drives) {
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "\ndrive command failed: %s\n", command.c_str());
    }
    double cpu = CpuPercentOver(child, seconds);
    ++n;
    std::printf(" drive%d_cpu_pct=%.3f drive%d_rss_kb=%ld", n, cpu, n, ResidentKb(child));
    std::fflush(stdout);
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
