// The watched calls: noted for the digest, then made.
#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/common/draw_digest.h"
#include "platform/common/shared_state.h"

// Passes each call on to OpenGL after noting in sharedState what the digest needs: the last alpha
// and the three array pointers. The rectangle and array draws hand these to the digest before
// drawing, so a colour or pointer set without these wrappers would not be seen there.
void wispsColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  sharedState.currentAlpha = alpha;
  glColor4f(red, green, blue, alpha);
}

void wispsRectd(GLdouble x1, GLdouble y1, GLdouble x2, GLdouble y2) {
  digestFade(sharedState.currentAlpha);
  glRectd(x1, y1, x2, y2);
}

void wispsColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
  sharedState.colours = static_cast<const GLfloat*>(pointer);
  glColorPointer(size, type, stride, pointer);
}

void wispsTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
  sharedState.texCoords = static_cast<const GLfloat*>(pointer);
  glTexCoordPointer(size, type, stride, pointer);
}

void wispsVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
  sharedState.vertices = static_cast<const GLfloat*>(pointer);
  glVertexPointer(size, type, stride, pointer);
}

void wispsDrawArrays(GLenum mode, GLint first, GLsizei count) {
  const SharedState& seen = sharedState;
  // Until all three arrays have been given there is nothing complete to digest, but the draw still
  // goes ahead.
  if (seen.colours && seen.texCoords && seen.vertices)
    digestDraw(seen.colours, seen.texCoords, seen.vertices, first, count);
  glDrawArrays(mode, first, count);
}

void wispsDrawBuffer(GLenum mode) {
  // A framebuffer object has no back buffer and OpenGL rejects GL_BACK for it, so its first colour
  // attachment stands in.
  bool intoObject = sharedState.drawsIntoFramebuffer && mode == GL_BACK;
  glDrawBuffer(intoObject ? GL_COLOR_ATTACHMENT0 : mode);
}
