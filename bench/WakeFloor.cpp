// What one wake-up of a sleeping thread costs on this machine, doing nothing else: the
// floor under any loop that must tick every few milliseconds. Sleeps in ppoll() for the
// interval, `count` times, and reports the thread's on-CPU time per wake-up and as a
// percentage of one core.
//   bench_WakeFloor [interval_ms] [count]      (default: 10 500)
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// On-CPU time of the calling thread, in nanoseconds.
long long ThreadNanos() {
  std::ifstream stat("/proc/thread-self/schedstat");
  long long nanos = -1;
  stat >> nanos;
  return nanos;
}

}  // namespace

int main(int argc, char** argv) {
  long intervalMs = argc > 1 ? std::atol(argv[1]) : 10;
  long count = argc > 2 ? std::atol(argv[2]) : 500;
  if (intervalMs <= 0 || count <= 0) {
    std::fprintf(stderr, "usage: bench_WakeFloor [interval_ms] [count]\n");
    return 2;
  }
  timespec interval{intervalMs / 1000, intervalMs % 1000 * 1000000};
  long long before = ThreadNanos();
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    ppoll(nullptr, 0, &interval, nullptr);
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double cpu = static_cast<double>(ThreadNanos() - before) / 1e9;
  std::printf("%ld wake-ups every %ld ms: %.1f us each, %.3f %% of one core\n", count, intervalMs,
              cpu * 1e6 / static_cast<double>(count), 100.0 * cpu / wall);
  return 0;
}
