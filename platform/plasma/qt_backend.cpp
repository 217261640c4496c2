// qtContextBackend: every call leaves Qt's context and framebuffer alone.
// Making "no context current" must not release Qt's, which goes on drawing
// the rest of the scene after the saver.
#include "platform/plasma/qt_backend.h"

namespace {

// The saver asks for a context and gets a token: the one it draws with is
// the one Qt has made current.
int contextToken = 0;

int choosePixelFormat(PlatformWindow*, const PIXELFORMATDESCRIPTOR*) { return 1; }
bool setPixelFormat(PlatformWindow*, int format) { return format == 1; }
void* createContext(PlatformWindow*) { return &contextToken; }
bool makeCurrent(PlatformWindow*, void*) { return true; }
void deleteContext(void*) {}
// The framebuffer object is what Qt shows; nothing to swap.
bool swapBuffers(PlatformWindow*) { return true; }
// Qt shows the picture itself; no one here reads it back.
bool readPixels(PlatformWindow*, uint8_t*) { return false; }
void destroySurface(PlatformWindow*) {}
const char* lastError() { return nullptr; }

const SurfaceBackend backend = {"qt-quick", choosePixelFormat, setPixelFormat, createContext,
                                makeCurrent,  deleteContext,     swapBuffers,    readPixels,
                                destroySurface, lastError};

}  // namespace

const SurfaceBackend* qtContextBackend() { return &backend; }
