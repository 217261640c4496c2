// Choosing among EGL configurations the way the saver's pixel format asks,
// for both EGL backends (off-screen and Wayland).
#pragma once

#include "platform/win32_names.h"

#include <EGL/egl.h>

/// The EGL display of a platform (Mesa's surfaceless, or Wayland on a
/// connection), initialised, with its desktop OpenGL RGB configurations of
/// the surface type asked; EGL_NO_DISPLAY and a reason when there is none.
EGLDisplay openEglDisplay(EGLenum platform, void* native, EGLint surfaceType, EGLConfig* configs,
                          EGLint capacity, EGLint* count, const char** why);

/// The configuration closest to the descriptor, numbered from 1; 0 when
/// there is none. A colour channel off a third of the asked colour bits
/// weighs most (a 10-bit channel would darken with other roundings);
/// alpha other than the asked alpha bits, extra depth and stencil cost a
/// little.
int closestEglConfig(EGLDisplay display, const EGLConfig* configs, EGLint count,
                     const PIXELFORMATDESCRIPTOR* descriptor);
