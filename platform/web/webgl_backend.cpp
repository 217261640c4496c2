// One WebGL context per saver window; the project's GL layer is set up in
// each as it is first made current.
#include "platform/web/webgl_backend.h"

#include "platform/web/web_gl_layer.h"
#include "platform/web/webgl_program.h"
#include "platform/web_gl.h"

#include <emscripten/html5.h>

namespace {

// The backend's calls carry no data pointer of their own (the window's
// surface is the saver library's): this is its one record.
struct WebglContexts {
  bool preserve;                              // contexts keep the drawing buffer
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE layerContext;  // the one the GL layer is set up in
  const char* error;
};

WebglContexts contexts = {true, 0, nullptr};

int choosePixelFormat(PlatformWindow*, const PIXELFORMATDESCRIPTOR*) { return 1; }

bool setPixelFormat(PlatformWindow*, int format) { return format == 1; }

void* createContext(PlatformWindow*) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.alpha = false;
  attributes.depth = false;
  attributes.stencil = false;
  attributes.antialias = false;
  attributes.preserveDrawingBuffer = contexts.preserve;
  attributes.majorVersion = 1;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context("#canvas", &attributes);
  if (context <= 0) {
    contexts.error = "WebGL: no context on the canvas";
    return nullptr;
  }
  return reinterpret_cast<void*>(context);
}

bool makeCurrent(PlatformWindow* window, void* context) {
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle =
      window && context ? reinterpret_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context) : 0;
  if (emscripten_webgl_make_context_current(handle) != EMSCRIPTEN_RESULT_SUCCESS) return false;
  if (handle && handle != contexts.layerContext) {
    if (!beginProgram()) contexts.error = "WebGL: the saver's shaders did not link";
    beginDrawState();
    contexts.layerContext = handle;
  }
  return true;
}

void deleteContext(void* context) {
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle = reinterpret_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context);
  if (handle == contexts.layerContext) {
    emscripten_webgl_make_context_current(handle);
    endProgram();
    contexts.layerContext = 0;
  }
  emscripten_webgl_destroy_context(handle);
}

// The browser shows the frame when the tick returns.
bool swapBuffers(PlatformWindow*) { return true; }

bool readPixels(PlatformWindow* window, uint8_t* rgba) {
  while (glGetError() != GL_NO_ERROR) {
  }
  glReadPixels(0, 0, window->width, window->height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return glGetError() == GL_NO_ERROR;
}

void destroySurface(PlatformWindow* window) { window->surface = nullptr; }

const char* lastError() { return contexts.error; }

const SurfaceBackend kWebgl = {
    "WebGL",       choosePixelFormat, setPixelFormat, createContext,  makeCurrent,
    deleteContext, swapBuffers,       readPixels,     destroySurface, lastError,
};

}  // namespace

const SurfaceBackend* webglBackend() { return &kWebgl; }

void keepDrawingBuffer(bool keep) { contexts.preserve = keep; }

bool drawingBufferSize(int* width, int* height) {
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE current = emscripten_webgl_get_current_context();
  return current > 0 &&
         emscripten_webgl_get_drawing_buffer_size(current, width, height) == EMSCRIPTEN_RESULT_SUCCESS;
}
