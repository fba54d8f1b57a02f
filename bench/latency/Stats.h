#pragma once

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// One figure over many presses: median, 90th percentile and maximum.
class Figure {
 public:
  explicit Figure(std::string name) : name_(std::move(name)) {}
  void Add(double value) { values_.push_back(value); }
  void Miss() { ++missed_; }
  const std::string& Name() const { return name_; }  // a press where the figure could not be taken

  // The value below which the share `q` of the presses lie; none without a value.
  std::optional<double> Quantile(double q) const {
    std::vector<double> v = values_;
    std::sort(v.begin(), v.end());
    if (v.empty()) {
      return std::nullopt;
    }
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
  }

  void Print() const {
    std::vector<double> v = values_;
    std::sort(v.begin(), v.end());
    if (v.empty()) {
      std::printf("  %-52s %8s %8s %8s  n=0 missed=%d\n", name_.c_str(), "-", "-", "-", missed_);
      return;
    }
    std::string missed = missed_ ? " missed=" + std::to_string(missed_) : "";
    std::printf("  %-52s %8.1f %8.1f %8.1f  n=%zu%s\n", name_.c_str(), *Quantile(0.5),
                *Quantile(0.9), v.back(), v.size(), missed.c_str());
  }

 private:
  std::string name_;
  std::vector<double> values_;
  int missed_ = 0;
};

// The program's figure over the floor's, at the median, the 90th percentile and the max.
inline void PrintRatio(const Figure& program, const Figure& floor) {
  std::optional<double> parts[3][2] = {{program.Quantile(0.5), floor.Quantile(0.5)},
                                       {program.Quantile(0.9), floor.Quantile(0.9)},
                                       {program.Quantile(1.0), floor.Quantile(1.0)}};
  std::printf("  ratio: %-45s", program.Name().c_str());
  for (auto& [p, f] : parts) {
    if (p && f && *f > 0) {
      std::printf(" %7.2fx", *p / *f);
    } else {
      std::printf(" %8s", "-");
    }
  }
  std::printf("  (program / floor)\n");
}

}  // namespace bench
