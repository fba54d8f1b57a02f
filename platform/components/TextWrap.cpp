#include "platform/components/TextWrap.h"

#include <algorithm>

namespace platform {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

bool StartsCharacter(std::string_view text, size_t at) {
  return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// `at`, or the start of the character it falls inside; `at` itself in malformed text, whose
// bytes count as characters of their own beyond a sequence's four.
size_t Snap(std::string_view text, size_t at) {
  for (size_t back = 0; back < 4 && back <= at; ++back) {
    if (StartsCharacter(text, at - back)) {
      return at - back;
    }
  }
  return at;
}

size_t NextCharacter(std::string_view text, size_t at) {
  size_t next = at + 1;
  size_t most = std::min(text.size(), at + 4);
  while (next < most && !StartsCharacter(text, next)) {
    ++next;
  }
  return next;
}

size_t PreviousCharacter(std::string_view text, size_t at) {
  return at > 0 ? Snap(text, at - 1) : 0;
}

// Whether a line of text fits the width. No character is narrower than a pixel or longer than
// four bytes, so text of more bytes than that is too wide unmeasured: a huge word costs no
// more than a line.
class LineFit {
 public:
  LineFit(int width, const LineMeasure& measure)
      : width_(width), most_(static_cast<size_t>(width) * 4), measure_(measure) {}
  bool operator()(std::string_view line) const {
    return line.size() <= most_ && measure_(line) <= width_;
  }
  size_t MostBytes() const { return most_; }

 private:
  int width_;
  size_t most_;
  const LineMeasure& measure_;
};

// The longest start of `text` (whole characters, at least one) that fits.
size_t FittingStart(std::string_view text, const LineFit& fits) {
  size_t first = NextCharacter(text, 0);
  size_t high = std::max(first, Snap(text, std::min(text.size(), fits.MostBytes())));
  size_t low = first;  // fits, or is the least a line takes
  if (fits(text.substr(0, high))) {
    return high;
  }
  while (true) {
    size_t mid = Snap(text, low + (high - low) / 2);
    if (mid <= low) {
      return low;
    }
    if (fits(text.substr(0, mid))) {
      low = mid;
    } else {
      high = mid;
    }
  }
}

// Where a word broken after `fits` bytes reads best: just after a path separator in its
// second half, else after a hyphen there, else where the line is full.
size_t PreferredBreak(std::string_view word, size_t fits) {
  if (fits >= word.size()) {
    return fits;
  }
  for (std::string_view marks : {std::string_view("/\\"), std::string_view("-")}) {
    for (size_t at = fits; at > fits / 2 && at > 1; --at) {
      if (marks.find(word[at - 1]) != std::string_view::npos) {
        return at;
      }
    }
  }
  return fits;
}

// Wraps one paragraph (no line breaks in it) onto `lines`, stopping once there are `limit`.
void WrapParagraph(std::string_view text, size_t limit, const LineFit& fits,
                   std::vector<std::string>& lines) {
  std::string line;
  bool started = false;  // the line holds a word
  size_t at = 0;
  while (at < text.size() && lines.size() < limit) {
    size_t wordStart = at;
    while (wordStart < text.size() && IsSpace(text[wordStart])) {
      ++wordStart;
    }
    size_t wordEnd = wordStart;
    while (wordEnd < text.size() && !IsSpace(text[wordEnd])) {
      ++wordEnd;
    }
    std::string_view spaces = text.substr(at, wordStart - at);
    std::string_view word = text.substr(wordStart, wordEnd - wordStart);
    std::string candidate = line;
    candidate.append(spaces).append(word);
    if (fits(candidate)) {
      line = std::move(candidate);
      started = started || !word.empty();
      at = wordEnd;
      continue;
    }
    if (word.empty()) {
      break;  // spaces at the end that do not fit are not shown
    }
    if (started) {
      lines.push_back(std::move(line));
      line.clear();
      started = false;
      at = wordStart;  // the spaces at the break go
      continue;
    }
    if (fits(word)) {
      line = std::string(word);  // an indent that leaves no room goes
      started = true;
      at = wordEnd;
      continue;
    }
    size_t take = PreferredBreak(word, FittingStart(word, fits));
    lines.emplace_back(word.substr(0, take));
    line.clear();
    at = wordStart + take;
  }
  if ((started || !line.empty()) && lines.size() < limit) {
    lines.push_back(std::move(line));
  }
}

std::vector<std::string_view> Paragraphs(std::string_view text) {
  std::vector<std::string_view> paragraphs;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      paragraphs.push_back(text.substr(start, i - start));
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size() || paragraphs.empty()) {
    paragraphs.push_back(text.substr(start));
  }
  return paragraphs;
}

}  // namespace

std::vector<std::string> WrapText(std::string_view text, int width, size_t maxLines,
                                  const LineMeasure& measure) {
  maxLines = std::max<size_t>(maxLines, 1);
  LineFit fits(std::max(width, 1), measure);
  std::vector<std::string> lines;
  std::vector<std::string_view> paragraphs = Paragraphs(text);
  bool cut = false;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    if (lines.size() == maxLines) {
      cut = true;
      break;
    }
    size_t before = lines.size();
    // One line more than may be shown tells whether the paragraph goes on.
    WrapParagraph(paragraphs[i], maxLines + 1, fits, lines);
    if (lines.size() > maxLines) {
      lines.resize(maxLines);
      cut = true;
      break;
    }
    if (lines.size() == before) {
      lines.emplace_back();
    }
  }
  if (cut) {
    std::string& last = lines.back();
    while (!last.empty() && !fits(last + std::string(kEllipsis))) {
      last.resize(PreviousCharacter(last, last.size()));
    }
    last += kEllipsis;
  }
  return lines;
}

}  // namespace platform
