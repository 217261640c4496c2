// createRenderContext and releaseRenderContext. No result is examined: a
// failed context leaves renderContext none and the frames draw nothing.
#include "shell/drawing_surface.h"

#include "shell/scene.h"

#include <cstring>

// Binds an OpenGL context to the saver window in the order WGL needs, from device context through
// pixel format to a current rendering context, and takes it down again.
static PIXELFORMATDESCRIPTOR saverPixelFormat() {
  PIXELFORMATDESCRIPTOR descriptor;
  std::memset(&descriptor, 0, sizeof descriptor);
  descriptor.nSize = sizeof descriptor;
  descriptor.nVersion = 1;
  descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  descriptor.iPixelType = PFD_TYPE_RGBA;
  descriptor.cColorBits = 24;
  descriptor.cDepthBits = 16;
  descriptor.iLayerType = PFD_MAIN_PLANE;
  return descriptor;
}

void createRenderContext(HWND window, SceneState* scene) {
  scene->deviceContext = GetDC(window);
  PIXELFORMATDESCRIPTOR descriptor = saverPixelFormat();
  int format = ChoosePixelFormat(scene->deviceContext, &descriptor);
  // Must come before wglCreateContext, and a window's pixel format can be set only once.
  SetPixelFormat(scene->deviceContext, format, &descriptor);
  scene->renderContext = wglCreateContext(scene->deviceContext);
  wglMakeCurrent(scene->deviceContext, scene->renderContext);
}

void releaseRenderContext(HWND window, HDC deviceContext, HGLRC renderContext) {
  // Unbinds the context from this thread first, so that it is not current when deleted.
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(renderContext);
  ReleaseDC(window, deviceContext);
}
