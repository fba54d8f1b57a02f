// --help and --version answer as GNU programs do, and only as the first argument.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/CommandLineInfo.h"
#include "platform/services/CommandLine.h"

namespace app::testing {
namespace {

// Runs CommandLineInfo on the given arguments. The command line is emptied again before returning,
// because argv ends with this call and no pointer into it may stay registered.
std::optional<std::string> InfoFor(std::vector<const char*> argv) {
  platform::SetCommandLine(static_cast<int>(argv.size()), argv.data());
  std::optional<std::string> info = CommandLineInfo();
  platform::SetCommandLine(0, nullptr);
  return info;
}

TEST(CommandLineInfoTest, HelpAndVersionAnswerAndEverythingElseStartsTheProgram) {
  std::optional<std::string> help = InfoFor({"orlenvo", "--help"});
  ASSERT_TRUE(help);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // text begins with this line.
  EXPECT_EQ(help->rfind("Usage: orlenvo [Rirav] [FILE]\n", 0), 0u);
  EXPECT_NE(help->find("Ctrl+S"), std::string::npos);
  EXPECT_EQ(help->back(), '\n');

  std::optional<std::string> version = InfoFor({"orlenvo", "--version", "ignored"});
  ASSERT_TRUE(version);
  EXPECT_EQ(version->rfind(std::string("orlenvo ") + ORLENVO_EXPECTED_VERSION + "\n", 0), 0u);

  // The option does not count in second place, in capitals or in its short form; the last argument
  // names the failing case.
  for (const std::vector<const char*>& argv :
       std::vector<std::vector<const char*>>{{"orlenvo"},
                                             {"orlenvo", "Rirav"},
                                             {"orlenvo", "Rirav", "--help"},
                                             {"orlenvo", "--HELP"},
                                             {"orlenvo", "-h"},
                                             {"orlenvo", "phrase.wav", "--version"}}) {
    EXPECT_FALSE(InfoFor(argv)) << argv.back();
  }
}

}  // namespace
}  // namespace app::testing
