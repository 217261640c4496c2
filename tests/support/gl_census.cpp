// A census of a process's OpenGL objects and errors, seen from outside:
// loaded with LD_PRELOAD, it stands in for the calls that make and delete
// names (textures, buffers, framebuffers, renderbuffers, vertex arrays,
// display lists, programs, shaders), for glGetError and for the buffer
// swap, and hands its own versions out through eglGetProcAddress and
// glXGetProcAddress too, which is how Qt reaches OpenGL. A thread of its
// own writes the counts to $WISPS_GL_CENSUS/census-PID every 50 ms, and the
// time of the first saver frame after a pause.
//
// The saver starts each frame by choosing its draw buffer; that call into a
// framebuffer object counts as a saver frame, with its time. Errors are
// read (and counted) before each buffer swap and whenever the process asks.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>

namespace {

enum Kind { kTextures, kBuffers, kFramebuffers, kRenderbuffers, kVertexArrays, kLists, kPrograms, kShaders, kKinds };
const char* const kKindNames[kKinds] = {"textures",     "buffers", "framebuffers", "renderbuffers",
                                        "vertex_arrays", "lists",   "programs",     "shaders"};

// Names live now, by kind; names from contexts that share nothing can be
// equal, hence a multiset.
std::mutex censusLock;
std::unordered_multiset<GLuint> live[kKinds];
std::atomic<long> errorsSeen{0}, saverFrames{0}, lastSaverFrameMs{0}, resumedMs{0}, firstError{0}, changes{0};
// A saver frame this long after the one before it follows a pause.
const long kPauseMs = 200;

void note(Kind kind, GLsizei count, const GLuint* names, bool made) {
  if (count <= 0 || !names) return;
  std::lock_guard<std::mutex> hold(censusLock);
  for (GLsizei i = 0; i < count; ++i) {
    if (names[i] == 0) continue;
    if (made) {
      live[kind].insert(names[i]);
    } else {
      auto found = live[kind].find(names[i]);
      if (found != live[kind].end()) live[kind].erase(found);
    }
  }
  ++changes;
}

void noteOne(Kind kind, GLuint name, bool made) { note(kind, 1, &name, made); }

void noteError(GLenum error) {
  if (error == GL_NO_ERROR) return;
  long none = 0;
  firstError.compare_exchange_strong(none, static_cast<long>(error));
  ++errorsSeen;
  ++changes;
}

long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

template <typename Function>
Function real(const char* name) {
  void* found = dlsym(RTLD_NEXT, name);
  if (!found) {
    using Lookup = void* (*)(const char*);
    static Lookup lookup = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "eglGetProcAddress"));
    if (lookup) found = lookup(name);
  }
  return reinterpret_cast<Function>(found);
}

#define REAL(name) static const auto realCall = real<decltype(&name)>(#name)

void writeCensus(const std::string& path) {
  std::string text;
  {
    std::lock_guard<std::mutex> hold(censusLock);
    for (int kind = 0; kind < kKinds; ++kind)
      text += std::string(kKindNames[kind]) + " " + std::to_string(live[kind].size()) + "\n";
  }
  text += "errors " + std::to_string(errorsSeen.load()) + "\nfirst_error " + std::to_string(firstError.load()) +
          "\nsaver_frames " + std::to_string(saverFrames.load()) + "\nlast_saver_frame_ms " +
          std::to_string(lastSaverFrameMs.load()) + "\nresumed_ms " + std::to_string(resumedMs.load()) + "\n";
  std::string partial = path + ".part";
  FILE* out = std::fopen(partial.c_str(), "w");
  if (!out) return;
  std::fputs(text.c_str(), out);
  std::fclose(out);
  std::rename(partial.c_str(), path.c_str());
}

__attribute__((constructor)) void startCensus() {
  const char* dir = std::getenv("WISPS_GL_CENSUS");
  if (!dir || !*dir) return;
  std::string path = std::string(dir) + "/census-" + std::to_string(getpid());
  std::thread([path] {
    long written = -1;
    for (;;) {
      long now = changes.load();
      if (now != written) writeCensus(path);
      written = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }).detach();
}

}  // namespace

extern "C" {

#define GEN_DELETE(gen, del, kind)                  \
  void gen(GLsizei n, GLuint* names) {              \
    REAL(gen);                                      \
    realCall(n, names);                             \
    note(kind, n, names, true);                     \
  }                                                 \
  void del(GLsizei n, const GLuint* names) {        \
    note(kind, n, names, false);                    \
    REAL(del);                                      \
    realCall(n, names);                             \
  }

GEN_DELETE(glGenTextures, glDeleteTextures, kTextures)
GEN_DELETE(glGenBuffers, glDeleteBuffers, kBuffers)
GEN_DELETE(glGenFramebuffers, glDeleteFramebuffers, kFramebuffers)
GEN_DELETE(glGenRenderbuffers, glDeleteRenderbuffers, kRenderbuffers)
GEN_DELETE(glGenVertexArrays, glDeleteVertexArrays, kVertexArrays)

GLuint glGenLists(GLsizei range) {
  REAL(glGenLists);
  GLuint first = realCall(range);
  for (GLsizei i = 0; first && i < range; ++i) noteOne(kLists, first + i, true);
  return first;
}

void glDeleteLists(GLuint list, GLsizei range) {
  for (GLsizei i = 0; i < range; ++i) noteOne(kLists, list + i, false);
  REAL(glDeleteLists);
  realCall(list, range);
}

GLuint glCreateProgram() {
  REAL(glCreateProgram);
  GLuint name = realCall();
  noteOne(kPrograms, name, true);
  return name;
}

void glDeleteProgram(GLuint name) {
  noteOne(kPrograms, name, false);
  REAL(glDeleteProgram);
  realCall(name);
}

GLuint glCreateShader(GLenum type) {
  REAL(glCreateShader);
  GLuint name = realCall(type);
  noteOne(kShaders, name, true);
  return name;
}

void glDeleteShader(GLuint name) {
  noteOne(kShaders, name, false);
  REAL(glDeleteShader);
  realCall(name);
}

GLenum glGetError() {
  REAL(glGetError);
  GLenum error = realCall();
  noteError(error);
  return error;
}

void glDrawBuffer(GLenum mode) {
  REAL(glDrawBuffer);
  realCall(mode);
  GLint framebuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  if (framebuffer == 0) return;
  // The saver's frame begins, into a framebuffer object.
  long now = nowMs();
  if (now - lastSaverFrameMs.exchange(now) > kPauseMs) resumedMs = now;
  ++saverFrames;
  ++changes;
}

EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface) {
  static const auto getError = real<decltype(&glGetError)>("glGetError");
  noteError(getError());  // left pending by whoever drew the frame
  REAL(eglSwapBuffers);
  return realCall(display, surface);
}

using Procedure = void (*)();

// Our own versions of the calls counted, for whoever looks them up.
Procedure censusVersion(const char* name) {
  struct Entry {
    const char* name;
    Procedure procedure;
  };
  static const Entry entries[] = {
#define ENTRY(call) {#call, reinterpret_cast<Procedure>(&call)}
      ENTRY(glGenTextures),     ENTRY(glDeleteTextures),     ENTRY(glGenBuffers),      ENTRY(glDeleteBuffers),
      ENTRY(glGenFramebuffers), ENTRY(glDeleteFramebuffers), ENTRY(glGenRenderbuffers), ENTRY(glDeleteRenderbuffers),
      ENTRY(glGenVertexArrays), ENTRY(glDeleteVertexArrays), ENTRY(glGenLists),        ENTRY(glDeleteLists),
      ENTRY(glCreateProgram),   ENTRY(glDeleteProgram),      ENTRY(glCreateShader),    ENTRY(glDeleteShader),
      ENTRY(glGetError),        ENTRY(glDrawBuffer),         ENTRY(eglSwapBuffers),
#undef ENTRY
  };
  if (!name) return nullptr;
  for (const Entry& entry : entries)
    if (std::strcmp(entry.name, name) == 0) return entry.procedure;
  return nullptr;
}

__eglMustCastToProperFunctionPointerType eglGetProcAddress(const char* name) {
  if (Procedure mine = censusVersion(name)) return mine;
  REAL(eglGetProcAddress);
  return realCall(name);
}

Procedure glXGetProcAddress(const GLubyte* name) {
  if (Procedure mine = censusVersion(reinterpret_cast<const char*>(name))) return mine;
  REAL(glXGetProcAddress);
  return realCall ? realCall(name) : nullptr;
}

Procedure glXGetProcAddressARB(const GLubyte* name) { return glXGetProcAddress(name); }

}  // extern "C"
