// The OpenGL drawing surface on the saver window.
#pragma once

#include "platform/os.h"

struct SceneState;

/// Takes the window's device context, sets the pixel format, creates the
/// rendering context and makes it current.
void createRenderContext(HWND window, SceneState* scene);
/// Makes no context current, deletes the context, releases the device context.
void releaseRenderContext(HWND window, HDC deviceContext, HGLRC renderContext);
