// The platform layer's result codes (platform/system/Result.h) and the test for failure
// that the display, render and scene services use.
#pragma once

#include "platform/system/Result.h"

namespace platform {

constexpr bool Failed(Result result) { return !Succeeded(result); }

}  // namespace platform
