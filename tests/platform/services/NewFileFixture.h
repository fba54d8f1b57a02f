#pragma once

// Where a new file is written on the system's disk: its file system installed, a temporary
// folder of the test's own, and a few bytes to write there.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/services/ServicesScope.h"
#include "tests/support/SystemFiles.h"
#include "tests/support/TempFolder.h"

namespace platform {

class NewFileFixture : public ::testing::Test {
 protected:
  test_support::SystemFiles files;
  ServicesScope services{{.Files = &files}};
  test_support::TempFolder temp;
  const std::string root = temp.Path();
  const std::vector<uint8_t> bytes{'R', 'I', 'F', 'F', 0, 1, 2};
};

}  // namespace platform
