// OpenGL 1.1 and GLU for the portable core; on Windows gl.h needs the
// Win32 declarations first.
#pragma once

#include "platform/os.h"

#include <GL/gl.h>
#include <GL/glu.h>
