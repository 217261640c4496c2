// The headless host's drawing backend.
#pragma once

#include "platform/non_windows/backend.h"

/// Mesa's surfaceless EGL: an off-screen pbuffer, no display needed.
const SurfaceBackend* headlessBackend();
