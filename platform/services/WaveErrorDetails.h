#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/services/WaveDevice.h"

namespace platform {

// A wave system's own words for its failures: the fixed text of a code, with the detail of
// the last failure with that code in each direction (the driver's or the server's reason).
// Any thread.
class WaveErrorDetails {
 public:
  void Set(bool capture, WaveResult code, std::string detail);
  std::string Text(bool capture, WaveResult code) const;
  // The detail alone; empty when there is none.
  std::string Detail(bool capture, WaveResult code) const;

 private:
  mutable std::mutex mutex_;
  std::map<WaveResult, std::string> details_[2];
};

}  // namespace platform
