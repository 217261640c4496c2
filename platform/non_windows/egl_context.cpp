// The display, the choice of configuration and the context, for both EGL
// backends.
#include "platform/non_windows/egl_context.h"

#include "platform/non_windows/egl_configs.h"

// Keeps one EGL display and its configurations in the EglDisplayState that callers pass to each
// function. The display has to be opened first; a format number then leads to a configuration, and
// that to a context. The opening is tried once: a failure is remembered with its reason, and later
// calls return false without another attempt.
bool openEglDisplayOnce(EglDisplayState* egl, EGLenum platform, void* native, EGLint surfaceType) {
  if (egl->opened) return egl->display != EGL_NO_DISPLAY;
  egl->opened = true;
  egl->display = openEglDisplay(platform, native, surfaceType, egl->configs, kMostEglConfigs,
                                &egl->configCount, &egl->error);
  return egl->display != EGL_NO_DISPLAY;
}

int chooseEglFormat(const EglDisplayState* egl, const PIXELFORMATDESCRIPTOR* descriptor) {
  return closestEglConfig(egl->display, egl->configs, egl->configCount, descriptor);
}

EGLConfig eglConfigOf(const EglDisplayState* egl, int format) {
  if (egl->display == EGL_NO_DISPLAY || format < 1 || format > egl->configCount) return nullptr;
  return egl->configs[format - 1];
}

void* createEglContext(EglDisplayState* egl, EGLConfig config) {
  // EGL's current API starts as OpenGL ES in each thread, so desktop OpenGL is bound before the
  // context is created.
  if (!config || !eglBindAPI(EGL_OPENGL_API)) return nullptr;
  EGLContext context = eglCreateContext(egl->display, config, EGL_NO_CONTEXT, nullptr);
  if (context == EGL_NO_CONTEXT) {
    egl->error = "EGL: no desktop OpenGL context";
    return nullptr;
  }
  return context;
}

bool makeEglCurrent(const EglDisplayState* egl, EGLSurface surface, void* context) {
  // EGL refuses a surface given without a context, so the surface argument is ignored here.
  if (!context) return eglMakeCurrent(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  return eglMakeCurrent(egl->display, surface, surface, static_cast<EGLContext>(context));
}

void deleteEglContext(const EglDisplayState* egl, void* context) {
  eglDestroyContext(egl->display, static_cast<EGLContext>(context));
}
