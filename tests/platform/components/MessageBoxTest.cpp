// The message box on screens of every size: its text wrapped to fit, in order, whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessEnvironment.h"
#include "platform/components/Dialogs.h"
#include "platform/components/TextWrap.h"
#include "platform/services/FontEngine.h"

namespace platform {
namespace {

constexpr int kTextLeft = 16;  // the box's margin

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) {
    text += piece;
  }
  return text;
}

// The text without its spaces and line breaks: what wrapping must keep, in order.
std::string Letters(const std::string& text) {
  std::string letters;
  for (char c : text) {
    if (c != ' ' && c != '\r' && c != '\n') {
      letters += c;
    }
  }
  return letters;
}

bool IsWholeUtf8(const std::string& line) {
  size_t i = 0;
  while (i < line.size()) {
    auto c = static_cast<unsigned char>(line[i]);
    size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    if ((c & 0xC0) == 0x80 || i + length > line.size()) {
      return false;
    }
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

const std::string kLongPath =
    "/home/someone/" + Repeated("a-rather-long-folder-name/", 14) + "phrase.txt";
const std::string kSentence =
    Repeated("The model phrase could not be read because the file is not a sound file. ", 6);
const std::string kEllipsis = "\xE2\x80\xA6";

struct BoxCase {
  const char* name;
  std::string text;
  int screenWidth;
  int screenHeight;
  std::vector<std::string> lines;  // when given, exactly these
  bool cut;                        // the text is too long for the screen
};

void PrintTo(const BoxCase& c, std::ostream* os) {
  *os << c.name;
}

class MessageBoxLayoutTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxLayoutTest, TheBoxFitsTheScreenAndShowsTheWordsInOrder) {
  const BoxCase& c = GetParam();
  headless::HeadlessEnvironment env;
  env.Windows().SetScreenSize(c.screenWidth, c.screenHeight);
  env.SetAutoDismissMessageBoxes(false);
  bool seen = false;
  env.Script({[&] {
    ASSERT_TRUE(env.MessageBoxShown());
    ASSERT_EQ(env.MessageBoxes().size(), 1u);
    const std::vector<std::string>& lines = env.MessageBoxes()[0].Lines;
    const auto* box = env.Windows().Stack().back();
    seen = true;
    // The box lies on the screen, clear of its edges.
    EXPECT_GE(box->Left, 0);
    EXPECT_GE(box->Top, 0);
    EXPECT_LE(box->Left + box->Width(), c.screenWidth);
    EXPECT_LE(box->Top + box->Height(), c.screenHeight);
    // Every line fits between the box's margins, each a whole UTF-8 text.
    FontEngine& font = FontEngine::Current();
    FontSpec spec;
    int lineHeight = font.LineHeight(spec);
    for (const std::string& line : lines) {
      EXPECT_LE(kTextLeft + font.MeasureLine(spec, line).cx, box->Width() - kTextLeft) << line;
      EXPECT_TRUE(IsWholeUtf8(line)) << line;
    }
    // What is drawn stays there too: no text pixel right of the margin.
    int textBottom = kTextLeft + static_cast<int>(lines.size()) * lineHeight;
    ASSERT_LT(textBottom, box->Height());
    int rightmost = -1;
    int rows = 0;
    for (int y = 0; y < textBottom; ++y) {
      bool inked = false;
      for (int x = 0; x < box->Width(); ++x) {
        if (box->Shown.At(x, y) == 0) {
          rightmost = std::max(rightmost, x);
          inked = true;
        }
      }
      rows += inked ? 1 : 0;
    }
    EXPECT_GT(rightmost, kTextLeft);
    EXPECT_LT(rightmost, box->Width() - kTextLeft);
    EXPECT_GT(rows, 0);
    if (!c.lines.empty()) {
      EXPECT_EQ(lines, c.lines);
    }
    std::string shown;
    for (const std::string& line : lines) {
      shown += line;
    }
    if (c.cut) {
      ASSERT_FALSE(lines.empty());
      EXPECT_GE(lines.back().size(), kEllipsis.size());
      EXPECT_EQ(lines.back().substr(lines.back().size() - kEllipsis.size()), kEllipsis);
      shown.resize(shown.size() - kEllipsis.size());
      EXPECT_EQ(Letters(c.text).rfind(Letters(shown), 0), 0u) << "a start of the text";
    } else {
      EXPECT_EQ(Letters(shown), Letters(c.text));
    }
    env.DismissMessageBox();
  }});
  ShowMessage(c.text);
  EXPECT_TRUE(seen);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MessageBoxLayoutTest,
    ::testing::Values(
        // Short texts stay as they are, with their own breaks of every kind.
        BoxCase{"ShortWithItsOwnBreak",
                "Audio Out failed because: \rno device",
                1280,
                800,
                {"Audio Out failed because: ", "no device"},
                false},
        BoxCase{"EveryKindOfBreakAndAnEmptyLine",
                "one\r\ntwo\nthree\rfour\n\nsix",
                320,
                400,
                {"one", "two", "three", "four", "", "six"},
                false},
        // A long sentence wraps at its spaces; the spaces at a break go.
        BoxCase{"ASentenceOnAWideScreen", kSentence, 1280, 800, {}, false},
        BoxCase{"ASentenceAtScaleTwo", kSentence, 640, 400, {}, false},
        BoxCase{"ASentenceOnANarrowScreen", kSentence, 200, 600, {}, false},
        // A path longer than a line is broken inside it; the words around it wrap as ever.
        BoxCase{"APathNamed", "The file\n" + kLongPath + "\ncannot be read.", 640, 400, {}, false},
        BoxCase{"APathAtScaleTwo",
                "Cannot read " + kLongPath + ": not a sound file",
                640,
                400,
                {},
                false},
        // Letters beyond ASCII are never split.
        BoxCase{"ALongWordOfTwoByteLetters", Repeated("\xC3\xA9", 300), 320, 800, {}, false},
        BoxCase{"ALongWordOfThreeByteLetters", Repeated("\xE2\x82\xAC", 300), 640, 800, {}, false},
        // Text that would run off the bottom ends in an ellipsis, on the screen.
        BoxCase{"HundredKilobytesOfWords", Repeated("word ", 20 * 1024), 1280, 800, {}, true},
        BoxCase{"HundredKilobytesInOneWord", std::string(100 * 1024, 'x'), 640, 400, {}, true},
        BoxCase{"ThousandsOfLines", Repeated("line\n", 5000), 1280, 800, {}, true}),
    [](const ::testing::TestParamInfo<BoxCase>& param) { return std::string(param.param.name); });

// Lines are filled: a sentence wraps to nearly the width the screen leaves, not narrower.
TEST(MessageBoxTest, ALongSentenceUsesTheWidthOfTheScreen) {
  for (int screenWidth : {1280, 640, 320}) {
    headless::HeadlessEnvironment env;
    env.Windows().SetScreenSize(screenWidth, 800);
    env.SetAutoDismissMessageBoxes(false);
    int boxWidth = 0;
    size_t lines = 0;
    env.Script({[&] {
      boxWidth = env.Windows().Stack().back()->Width();
      lines = env.MessageBoxes()[0].Lines.size();
      env.DismissMessageBox();
    }});
    ShowMessage(kSentence);
    SCOPED_TRACE(screenWidth);
    EXPECT_GT(boxWidth, screenWidth * 8 / 10);
    EXPECT_LT(boxWidth, screenWidth);
    EXPECT_GT(lines, 1u);
  }
}

// Where the lines break, with every byte one pixel wide.
TEST(TextWrapTest, BreaksAtSpacesThenAfterSeparatorsThenWhereTheLineIsFull) {
  struct Case {
    const char* text;
    int width;
    size_t maxLines;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"aa  bb   cc", 5, 9, {"aa", "bb", "cc"}},          // the spaces at a break go
      {"aa bb cc", 5, 9, {"aa bb", "cc"}},                // full lines
      {"  indented", 20, 9, {"  indented"}},              // an indent that fits stays
      {"/ab/cd/ef/gh", 7, 9, {"/ab/cd/", "ef/gh"}},       // a path after a separator
      {"aaaa-bbbb/cccc", 12, 9, {"aaaa-bbbb/", "cccc"}},  // a separator before a hyphen
      {"aaaa-bbbbcccc", 8, 9, {"aaaa-", "bbbbcccc"}},     // else after a hyphen
      {"/abcdefghijk", 6, 9, {"/abcde", "fghijk"}},       // not far back from the end
      {"abcdefghij", 4, 9, {"abcd", "efgh", "ij"}},
      {"ab\r\n\ncd\r", 9, 9, {"ab", "", "cd"}},
      {"", 9, 9, {""}},
      {"\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80",
       4,
       9,
       {"\x80\x80\x80\x80", "\x80\x80\x80\x80", "\x80\x80"}},  // malformed
      {"a b c d", 4, 1, {"a\xE2\x80\xA6"}},                    // cut: an ellipsis that fits
      {"one\ntwo\nthree", 9, 2, {"one", "two\xE2\x80\xA6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WrapText(c.text, c.width, c.maxLines,
                       [](std::string_view line) { return static_cast<int>(line.size()); }),
              c.lines);
  }
}

}  // namespace
}  // namespace platform
