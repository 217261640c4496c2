// The drawing backend of the Plasma host: Qt Quick's own OpenGL context on
// its render thread, the item's framebuffer object as the window.
#pragma once

#include "platform/non_windows/backend.h"

/// Makes no context of its own: Qt's is current whenever the saver draws,
/// and the picture stays in the framebuffer Qt has bound.
const SurfaceBackend* qtContextBackend();
