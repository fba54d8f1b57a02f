#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// One figure over many presses: median, 90th percentile and maximum.
class Figure {
 public:
  explicit Figure(std::string name) : name_(std::move(name)) {}
  void Add(double value) { values_.push_back(value); }
  void Miss() { ++missed_; }  // a press where the figure could not be taken

  void Print() const {
    std::vector<double> v = values_;
    std::sort(v.begin(), v.end());
    if (v.empty()) {
      std::printf("  %-52s %8s %8s %8s  n=0 missed=%d\n", name_.c_str(), "-", "-", "-", missed_);
      return;
    }
    auto at = [&](double q) {
      return v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))];
    };
    std::string missed = missed_ ? " missed=" + std::to_string(missed_) : "";
    std::printf("  %-52s %8.1f %8.1f %8.1f  n=%zu%s\n", name_.c_str(), at(0.5), at(0.9), v.back(),
                v.size(), missed.c_str());
  }

 private:
  std::string name_;
  std::vector<double> values_;
  int missed_ = 0;
};

}  // namespace bench
