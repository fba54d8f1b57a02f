/*
 * Stores 32-bit integers as little-endian bytes, keeps a stream in a byte vector that grows on
 * writing, and moves one named property between an object and raw bytes. For the property, the
 * object's DefineProperties runs against a filer that passes over every other name, so the
 * object's own reader or writer works on a memory stream.
 */
#include <algorithm>
#include <cstring>

#include "platform/components/Classes.h"

namespace platform {

bool TStream::ReadUInt32(uint32_t& value) {
  uint8_t bytes[4];
  if (!ReadExact(bytes, sizeof bytes)) {
    // A short read leaves value untouched, so callers must check the result.
    return false;
  }
  // Bytes 78 56 34 12 give 0x12345678 on any host.
  value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
          (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  return true;
}

void TStream::WriteUInt32(uint32_t value) {
  uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                      static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  Write(bytes, sizeof bytes);
}

size_t TMemoryStream::Read(void* buffer, size_t count) {
  // Near the end the count is cut: with 10 bytes and position 8, asking for 5 gives 2.
  size_t n = std::min(count, bytes_.size() - position_);
  if (n > 0) {
    std::memcpy(buffer, bytes_.data() + position_, n);
  }
  position_ += n;
  return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) {
    return 0;
  }
  // Writing inside the existing bytes overwrites them; only the part past the end grows the
  // vector.
  if (position_ + count > bytes_.size()) {
    bytes_.resize(position_ + count);
  }
  std::memcpy(bytes_.data() + position_, buffer, count);
  position_ += count;
  return count;
}

namespace {

// Finds one declared value by name and runs its reader or writer.
class SingleValueFiler final : public TFiler {
 public:
  SingleValueFiler(const std::string& name, TStream& stream, bool reading)
      : name_(name), stream_(stream), reading_(reading) {}

  void DefineBinaryProperty(const std::string& name, TStreamProc read, TStreamProc write,
                            bool hasData) override {
    // Only the first declaration of the name runs; a duplicate is ignored.
    if (found_ || name != name_) {
      return;
    }
    found_ = true;
    if (reading_) {
      if (read) {
        read(stream_);
      }
    } else if (hasData && write) {
      write(stream_);
    }
  }

  bool Found() const { return found_; }

 private:
  // Held by reference, so the name and stream must outlive the filer.
  const std::string& name_;
  TStream& stream_;
  bool reading_;
  bool found_ = false;
};

}  // namespace

bool ReadBinaryProperty(TPersistent& object, const std::string& name,
                        std::span<const uint8_t> bytes) {
  TMemoryStream stream(bytes);
  SingleValueFiler filer(name, stream, true);
  object.DefineProperties(filer);
  // True means the name was declared, even if it came without a reader.
  return filer.Found();
}

std::vector<uint8_t> WriteBinaryProperty(TPersistent& object, const std::string& name) {
  TMemoryStream stream;
  SingleValueFiler filer(name, stream, false);
  object.DefineProperties(filer);
  return stream.Bytes();
}

}  // namespace platform
