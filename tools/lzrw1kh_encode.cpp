// Encodes one file as one LZRW1-KH block: lzrw1kh_encode INPUT OUTPUT
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/Lzrw1KHEncoder.h"

// Reads the whole input into memory, encodes it in one call and writes the block's bytes with
// nothing added around them. Exit status is 2 for a wrong argument count, 1 for a file error.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  // The extra parentheses around the first iterator keep this from parsing as a function
  // declaration. An empty file gives an empty vector.
  const std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  tools::TEncodeStats stats;
  const std::vector<uint8_t> block = tools::EncodeBlock(input, &stats);
  // Opened only after encoding, because truncation destroys any existing output; an unreadable
  // input leaves it intact.
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(block.data()),
            static_cast<std::streamsize>(block.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%zu bytes -> %zu bytes (%s): %u literals, %u copies (offsets up to %u), %u runs\n",
              input.size(), block.size(), stats.Stored ? "stored" : "compressed", stats.Literals,
              stats.Copies, stats.MaxOffset, stats.Runs);
  return 0;
}
