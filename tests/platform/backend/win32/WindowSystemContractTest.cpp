// The window-system contract on the Windows windows under Wine, at display scale 1 and 2.
#include "tests/platform/backend/win32/Win32WindowBackend.h"

namespace platform::testing {

using Win32Scales = ::testing::Types<Win32WindowBackend<1>, Win32WindowBackend<2>>;
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, WindowSystemContract, Win32Scales);

}  // namespace platform::testing
