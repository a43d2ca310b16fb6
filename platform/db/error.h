#pragma once

// orv::Error lives in the base library now; this name still reaches it.
#include "platform/base/error.h"
