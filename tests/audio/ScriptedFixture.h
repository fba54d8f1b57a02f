#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "audio/AudioIO.h"
#include "platform/backend/headless/HeadlessLoopDriver.h"
#include "platform/backend/headless/ScriptedGlobalMemory.h"
#include "platform/backend/headless/ScriptedWaveSystem.h"
#include "platform/services/EventLoop.h"
#include "platform/services/ServicesScope.h"

namespace audio::testing {

using platform::headless::ScriptedWaveSession;
using platform::headless::WaveCall;

// A loop on the manual clock, a scripted wave system and counted memory, installed for the
// test; streams are owned by `owner`.
class ScriptedFixture : public ::testing::Test {
 protected:
  ScriptedFixture() : loop(driver), owner(nullptr) {}
  ~ScriptedFixture() override { owner.DestroyComponents(); }

  void Dispatch() { loop.ProcessPending(); }

  platform::headless::HeadlessLoopDriver driver;
  platform::EventLoop loop;
  platform::headless::ScriptedWaveSystem wave;
  platform::headless::ScriptedGlobalMemory memory;
  platform::ServicesScope services{{.Loop = &loop, .Wave = &wave, .Memory = &memory}};
  platform::TComponent owner;
};

// A playback feed that writes buffer n (from 0) as bytes n*7+i and remembers each call.
struct PatternFeed {
  struct Call {
    void* Buffer;
    int32_t Size;
  };
  int fills = -1;                  // fills to accept before declining; -1: all
  std::optional<int32_t> setSize;  // the size left for the device, if set
  std::vector<Call> calls;
  std::vector<uint8_t> supplied;
  int accepted = 0;

  bool operator()(void* buffer, int32_t& size) {
    calls.push_back({buffer, size});
    if (fills >= 0 && accepted >= fills) {
      return false;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (int32_t i = 0; i < size; ++i) {
      bytes[i] = static_cast<uint8_t>(accepted * 7 + i);
    }
    if (setSize) {
      size = *setSize;
    }
    supplied.insert(supplied.end(), bytes, bytes + std::clamp(size, 0, calls.back().Size));
    ++accepted;
    return true;
  }
};

inline std::vector<uint8_t> Bytes(size_t count, uint8_t first) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<uint8_t>(first + i * 3);
  }
  return bytes;
}

}  // namespace audio::testing
