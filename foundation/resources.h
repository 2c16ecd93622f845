#pragma once

// The resource registry lives in platform/ so that every folder (HTML viewer and graphics included) shares
// one; this header keeps the older include path working.
#include "platform/resources.h"
