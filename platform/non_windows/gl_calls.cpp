// The watched calls: noted for the digest, then made.
#include <GL/gl.h>

#include "platform/common/draw_digest.h"

namespace {

// The arrays as last set; the core sets them tightly packed, of floats.
const GLfloat* colours = nullptr;
// Only the addresses are kept, so the arrays must still be alive when a draw hands them to the
// digest.
const GLfloat* texCoords = nullptr;
const GLfloat* vertices = nullptr;
// Matches OpenGL's initial colour, which is opaque white.
GLfloat currentAlpha = 1.0f;

}  // namespace

void wispsColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  currentAlpha = alpha;
  glColor4f(red, green, blue, alpha);
}

void wispsRectd(GLdouble x1, GLdouble y1, GLdouble x2, GLdouble y2) {
  // glRectd takes its colour from the current state, so the alpha noted is the one last set
  // through wispsColor4f.
  digestFade(currentAlpha);
  glRectd(x1, y1, x2, y2);
}

void wispsColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
  colours = static_cast<const GLfloat*>(pointer);
  glColorPointer(size, type, stride, pointer);
}

void wispsTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
  texCoords = static_cast<const GLfloat*>(pointer);
  glTexCoordPointer(size, type, stride, pointer);
}

void wispsVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
  vertices = static_cast<const GLfloat*>(pointer);
  glVertexPointer(size, type, stride, pointer);
}

void wispsDrawArrays(GLenum mode, GLint first, GLsizei count) {
  // Until all three arrays have been set, the draw is still made but not noted.
  if (colours && texCoords && vertices) digestDraw(colours, texCoords, vertices, first, count);
  glDrawArrays(mode, first, count);
}
