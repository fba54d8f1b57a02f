/*
 * Checks how a screen density becomes a whole display scale, unless an environment variable
 * overrides it, and that the system reports at least 96 dpi.
 */
#include "platform/backend/win32/Win32DisplayScale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace platform::win32 {
namespace {

struct DpiCase {
  unsigned Dpi;
  const char* Override;  // ORLENVO_SCALE, or null
  int Scale;
};

class ScaleForDpiTest : public ::testing::TestWithParam<DpiCase> {
 protected:
  // An empty value removes the variable from the process, so no case's override leaks into later
  // tests.
  void TearDown() override { _putenv_s(kScaleVariable, ""); }
};

TEST_P(ScaleForDpiTest, WholeStepsOf96RoundedDownAndTheOverrideWins) {
  const DpiCase& c = GetParam();
  _putenv_s(kScaleVariable, c.Override != nullptr ? c.Override : "");
  EXPECT_EQ(ScaleForDpi(c.Dpi), c.Scale)
      << c.Dpi << " dpi, override " << (c.Override != nullptr ? c.Override : "none");
}

// 144 / 96 is 1.5 and gives 1, 240 / 96 is 2.5 and gives 2; a density of 0 still gives 1, and the
// override "x" leaves 192 dpi at 2.
INSTANTIATE_TEST_SUITE_P(Table, ScaleForDpiTest,
                         ::testing::Values(DpiCase{96, nullptr, 1}, DpiCase{120, nullptr, 1},
                                           DpiCase{144, nullptr, 1}, DpiCase{192, nullptr, 2},
                                           DpiCase{240, nullptr, 2}, DpiCase{288, nullptr, 3},
                                           DpiCase{0, nullptr, 1}, DpiCase{96, "3", 3},
                                           DpiCase{192, "1", 1}, DpiCase{192, "x", 2},
                                           DpiCase{96, "-2", 1}));

TEST(SystemDpiTest, TheSystemGivesADensity) {
  EXPECT_GE(SystemDpi(), 96u);
}

}  // namespace
}  // namespace platform::win32
