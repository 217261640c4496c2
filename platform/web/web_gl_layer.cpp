// The fixed-function calls the saver makes, over WebGL 1: the state they
// set (colour, arrays, capabilities, the 2-D ortho projection) kept for
// the shader pair, and the draws handed to it.
#define WISPS_WEB_GL_LAYER
#include "platform/web/web_gl_layer.h"
#include "platform/web_gl.h"
#if defined(glEnable)
#error "the layer must call WebGL's own glEnable, not itself"
#endif

#include "platform/common/draw_digest.h"
#include "platform/web/webgl_program.h"

#include <cstring>

namespace {

// What the saver's calls have set. GL's calls carry no data pointer: this
// is the layer's one record of them.
struct FixedState {
  DrawState draw;
  GLenum matrixMode;
  float current[4];
  const float* colours;
  const float* texCoords;
  const float* vertices;
};

FixedState layer;

void identity(float* m) {
  std::memset(m, 0, 16 * sizeof(float));
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

}  // namespace

void beginDrawState() {
  layer = FixedState{};
  identity(layer.draw.projection);
  layer.current[0] = layer.current[1] = layer.current[2] = layer.current[3] = 1.0f;
  layer.matrixMode = GL_MODELVIEW;
}

void webAlphaFunc(GLenum, GLclampf ref) { layer.draw.reference = ref; }  // the saver asks GL_GREATER

void webColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  layer.current[0] = red, layer.current[1] = green, layer.current[2] = blue, layer.current[3] = alpha;
}

void webColorPointer(GLint, GLenum, GLsizei, const GLvoid* pointer) {
  layer.colours = static_cast<const float*>(pointer);
}

void webTexCoordPointer(GLint, GLenum, GLsizei, const GLvoid* pointer) {
  layer.texCoords = static_cast<const float*>(pointer);
}

void webVertexPointer(GLint, GLenum, GLsizei, const GLvoid* pointer) {
  layer.vertices = static_cast<const float*>(pointer);
}

void webDrawArrays(GLenum, GLint first, GLsizei count) {
  if (!layer.colours || !layer.texCoords || !layer.vertices) return;
  digestDraw(layer.colours, layer.texCoords, layer.vertices, first, count);
  drawQuads(layer.draw, layer.colours, layer.texCoords, layer.vertices, first, count);
}

void webRectd(GLdouble x1, GLdouble y1, GLdouble x2, GLdouble y2) {
  digestFade(layer.current[3]);
  float colours[16], texCoords[8] = {0};
  for (int corner = 0; corner < 4; ++corner) std::memcpy(&colours[corner * 4], layer.current, 16);
  const float vertices[8] = {static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                             static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
                             static_cast<float>(x1), static_cast<float>(y2)};
  drawQuads(layer.draw, colours, texCoords, vertices, 0, 4);
}

void webEnable(GLenum capability) {
  if (capability == GL_TEXTURE_2D) layer.draw.texturing = true;
  else if (capability == GL_ALPHA_TEST) layer.draw.alphaTesting = true;
  else if (capability != GL_LIGHTING) glEnable(capability);
}

void webDisable(GLenum capability) {
  if (capability == GL_TEXTURE_2D) layer.draw.texturing = false;
  else if (capability == GL_ALPHA_TEST) layer.draw.alphaTesting = false;
  else if (capability != GL_LIGHTING) glDisable(capability);
}

void webEnableClientState(GLenum) {}  // every draw uses all three arrays

void webMatrixMode(GLenum mode) { layer.matrixMode = mode; }

// The saver loads the modelview with the identity and keeps it, so only
// the projection is kept here.
void webLoadIdentity() {
  if (layer.matrixMode == GL_PROJECTION) identity(layer.draw.projection);
}

void webShadeModel(GLenum) {}  // colours are always interpolated

void webTexEnvf(GLenum, GLenum, GLfloat) {}  // the shader modulates

void webDrawBuffer(GLenum) {}  // WebGL draws into the one back buffer it keeps

// gluOrtho2D onto the identity the saver loads first.
void webOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top) {
  if (layer.matrixMode != GL_PROJECTION) return;
  float* m = layer.draw.projection;
  identity(m);
  m[0] = static_cast<float>(2.0 / (right - left));
  m[5] = static_cast<float>(2.0 / (top - bottom));
  m[10] = -1.0f;
  m[12] = static_cast<float>(-(right + left) / (right - left));
  m[13] = static_cast<float>(-(top + bottom) / (top - bottom));
}
