// OpenGL 1.1 and GLU for the portable core; on Windows gl.h needs the
// Win32 declarations first. On Linux a few calls pass through the draw
// digest's watch; in the browser every call goes to the project's layer
// over WebGL.
#pragma once

#include "platform/os.h"

#if defined(__EMSCRIPTEN__)
#include "platform/web_gl.h"
#else
#include <GL/gl.h>
#include <GL/glu.h>
#if !defined(_WIN32)
#include "platform/gl_calls.h"
#endif
#endif
