// Decoding the built-in intro, beside a plain copy of the same number of bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "assets/BuiltInAssets.h"
#include "assets/LZRW1KH.h"

namespace {

// Times decoding the intro block, then a memcpy of as many bytes as that block decodes to. Both
// report throughput in decoded bytes, so the two rates compare directly.
void BM_DecodeIntro(benchmark::State& state) {
  const auto block = assets::IntroBlock();
  std::vector<uint8_t> room(assets::IntroRoomBytes);
  uint32_t count = 0;
  for (auto _ : state) {
    const auto result =
        assets::DecompressBlock(block.data(), room.data(), static_cast<uint32_t>(block.size()),
                                static_cast<uint32_t>(room.size()));
    count = result.Count;
    // These two calls make the output count as used, so the optimizer cannot drop the decode.
    benchmark::DoNotOptimize(room.data());
    benchmark::ClobberMemory();
  }
  // The same block is decoded in each iteration, so the last count stands for them all.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * count);
  state.counters["block_bytes"] = static_cast<double>(block.size());
  state.counters["decoded_bytes"] = count;
}
BENCHMARK(BM_DecodeIntro);

void BM_MemcpyIntroSize(benchmark::State& state) {
  const auto block = assets::IntroBlock();
  std::vector<uint8_t> room(assets::IntroRoomBytes);
  // Decoded once outside the timed loop, to get the size and real data to copy.
  const uint32_t count =
      assets::DecompressBlock(block.data(), room.data(), static_cast<uint32_t>(block.size()),
                              static_cast<uint32_t>(room.size()))
          .Count;
  std::vector<uint8_t> copy(count);
  for (auto _ : state) {
    std::memcpy(copy.data(), room.data(), count);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_MemcpyIntroSize);

}  // namespace
