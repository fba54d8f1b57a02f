#include "platform/services/RegionsUnion.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

namespace platform {

namespace {

using Span = std::pair<int, int>;  // left, right

// Where a rectangle begins or ends, top to bottom.
struct Edge {
  int Y;
  bool Opens;
  size_t Rect;
};

}  // namespace

std::optional<std::vector<TRect>> BandedUnion(std::span<const TRect> rects, size_t maxRects,
                                              uint64_t maxSteps) {
  std::vector<Edge> edges;
  edges.reserve(rects.size() * 2);
  for (size_t i = 0; i < rects.size(); ++i) {
    edges.push_back({rects[i].Top, true, i});
    edges.push_back({rects[i].Bottom, false, i});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.Y < b.Y; });

  // The rectangles that cover the band being built, ordered by their left edge.
  std::multiset<Span> active;
  std::vector<std::multiset<Span>::iterator> entry(rects.size());
  std::vector<TRect> out;
  std::vector<Span> spans;
  std::vector<Span> bandSpans;  // the band not yet written: it may still grow downwards
  int bandTop = 0;
  int bandBottom = 0;
  uint64_t steps = 0;
  auto writeBand = [&] {
    for (const Span& s : bandSpans) {
      out.push_back(TRect{s.first, bandTop, s.second, bandBottom});
    }
  };

  for (size_t e = 0; e < edges.size();) {
    const int y = edges[e].Y;
    for (; e < edges.size() && edges[e].Y == y; ++e) {
      const Edge& edge = edges[e];
      if (edge.Opens) {
        entry[edge.Rect] = active.insert({rects[edge.Rect].Left, rects[edge.Rect].Right});
      } else {
        active.erase(entry[edge.Rect]);
      }
    }
    if (e == edges.size()) {
      break;  // below the last bottom edge nothing is covered
    }
    const int next = edges[e].Y;
    spans.clear();
    for (const Span& s : active) {
      if (++steps > maxSteps) {
        return std::nullopt;
      }
      if (!spans.empty() && s.first <= spans.back().second) {
        spans.back().second = std::max(spans.back().second, s.second);
      } else {
        spans.push_back(s);
      }
    }
    if (!spans.empty() && spans == bandSpans && bandBottom == y) {
      bandBottom = next;
      continue;
    }
    writeBand();
    bandSpans.swap(spans);
    bandTop = y;
    bandBottom = next;
    if (out.size() + bandSpans.size() > maxRects) {
      return std::nullopt;
    }
  }
  writeBand();
  return out;
}

}  // namespace platform
