#pragma once

// The unit of the picture control and the timer, for code that uses both; each has its own
// header.
#include "platform/components/Image.h"
#include "platform/components/Timer.h"
