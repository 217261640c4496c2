// The fixed-function subset the saver uses, over WebGL 1: smooth colours,
// a modulating luminance-alpha texture, the alpha test, blending, a 2-D
// ortho projection, and quads drawn as two triangles each.
#define WISPS_WEB_GL_LAYER
#include "platform/web/web_gl_layer.h"
#include "platform/web_gl.h"
#if defined(glEnable)
#error "the layer must call WebGL's own glEnable, not itself"
#endif

#include "platform/common/draw_digest.h"
#include "platform/web/box_mipmaps.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Keeps what the fixed-function calls set in one shared Layer and turns each draw into an indexed
// WebGL draw through a single shader pair. beginWebGl comes first, with a context current; until
// it succeeds, drawQuads returns without drawing. Most setters only write to the Layer, and
// setUniforms sends that state to the program at every draw. webDrawArrays and webRectd both end
// in drawQuads, which streams the corners and draws them with a fixed index buffer.
// webBuild2DMipmaps stands apart: it uses no Layer state and fills the texture the caller has
// bound.
const char* const kVertexShader = R"(
attribute vec2 position;
attribute vec4 colour;
attribute vec2 texCoord;
uniform mat4 projection;
varying vec4 shade;
varying vec2 texel;
void main() {
  shade = clamp(colour, 0.0, 1.0);  // as fixed-function colours are, before texturing
  texel = texCoord;
  gl_Position = projection * vec4(position, 0.0, 1.0);
}
)";

// GL_MODULATE on a luminance-alpha texture: colour times (L, L, L, A).
// The alpha test compares in full precision where there is any.
const char* const kFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D atlas;
uniform bool textured;
uniform bool alphaTest;
uniform float alphaReference;
varying vec4 shade;
varying vec2 texel;
void main() {
  vec4 colour = shade;
  if (textured) colour *= texture2D(atlas, texel);
  if (alphaTest && !(colour.a > alphaReference)) discard;
  gl_FragColor = colour;
}
)";

// 3600 quads of four corners make 14400, so the highest index is 14399 and fits the uint16_t
// indices. Past 65536 corners the indices would wrap.
const int kMaxCorners = 3600 * 4;
const GLint kGluInvalidValue = 100901;

// Zero marks a format the mipmap builder does not take; webBuild2DMipmaps turns it into an error
// return.
int texelBytes(GLenum format) {
  switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE: return 1;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_RGB: return 3;
    case GL_RGBA: return 4;
    default: return 0;
  }
}

// A power of two shares no bit with the number below it: 8 & 7 is 0, while 6 & 5 is 4. The sign
// test comes first because 0 would otherwise pass.
bool powerOfTwo(GLsizei side) { return side > 0 && (side & (side - 1)) == 0; }

// Plain data, so Layer{} zeroes all of it: not ready, texturing and alpha test off, array pointers
// null.
struct Layer {
  bool ready;
  GLuint program;
  GLint position, colour, texCoord;
  GLint projection, textured, alphaTest, alphaReference, atlas;
  GLuint buffers[3];
  GLuint quadIndices;
  // Decides whether webLoadIdentity and webOrtho2D touch projectionMatrix; under any other mode
  // they change nothing.
  GLenum matrixMode;
  float projectionMatrix[16];
  bool texturing, alphaTesting;
  float reference;
  float current[4];
  // Borrowed pointers to the caller's arrays, read only when a draw comes, so the memory must
  // still be alive and filled by then.
  const float* colours;
  const float* texCoords;
  const float* vertices;
};

Layer layer;

void identity(float* m) {
  std::memset(m, 0, 16 * sizeof(float));
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Compile status is not read here: a shader that failed makes the link fail, which beginWebGl
// checks.
GLuint compile(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

// Indices for every quad the pool can hold: 0 1 2, 0 2 3 for each.
void makeQuadIndices() {
  std::vector<uint16_t> indices(kMaxCorners / 4 * 6);
  for (int quad = 0; quad < kMaxCorners / 4; ++quad) {
    uint16_t base = static_cast<uint16_t>(quad * 4);
    // Quad 2 has base 8 and gets 8 9 10, 8 10 11: two triangles sharing the diagonal from its
    // first corner to its third.
    const uint16_t pattern[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                 base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)};
    std::memcpy(&indices[quad * 6], pattern, sizeof pattern);
  }
  glGenBuffers(1, &layer.quadIndices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, layer.quadIndices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * 2, indices.data(), GL_STATIC_DRAW);
}

// Sends `count` corners of `size` tightly packed floats, four bytes each, starting at corner
// `first`. That corner lands at offset 0 of the buffer, which is why the index buffer can start
// from 0 for every draw.
void upload(int which, GLint attribute, int size, const float* data, int first, int count) {
  glBindBuffer(GL_ARRAY_BUFFER, layer.buffers[which]);
  glBufferData(GL_ARRAY_BUFFER, count * size * 4, data + first * size, GL_STREAM_DRAW);
  // The attribute pointer takes the buffer bound to GL_ARRAY_BUFFER at the time of the call, so
  // the bind above has to come first.
  glEnableVertexAttribArray(attribute);
  glVertexAttribPointer(attribute, size, GL_FLOAT, GL_FALSE, 0, nullptr);
}

void setUniforms() {
  // glUniform calls write to the program in use, so this must precede them.
  glUseProgram(layer.program);
  glUniformMatrix4fv(layer.projection, 1, GL_FALSE, layer.projectionMatrix);
  glUniform1i(layer.textured, layer.texturing);
  glUniform1i(layer.alphaTest, layer.alphaTesting);
  glUniform1f(layer.alphaReference, layer.reference);
  glUniform1i(layer.atlas, 0);
}

// Quads from `first`, `count` corners, as indexed triangles.
void drawQuads(const float* colours, const float* texCoords, const float* vertices, int first,
               int count) {
  // A draw larger than the index buffer covers is dropped whole, not cut short.
  if (!layer.ready || count <= 0 || count > kMaxCorners) return;
  setUniforms();
  upload(0, layer.position, 2, vertices, first, count);
  upload(1, layer.colour, 4, colours, first, count);
  upload(2, layer.texCoord, 2, texCoords, first, count);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, layer.quadIndices);
  // Integer division leaves out a trailing partial quad: 10 corners give 2 quads, 12 indices.
  glDrawElements(GL_TRIANGLES, count / 4 * 6, GL_UNSIGNED_SHORT, nullptr);
}

}  // namespace

bool beginWebGl() {
  // Forgets earlier GL names without deleting them, so endWebGl belongs before a second call.
  layer = Layer{};
  identity(layer.projectionMatrix);
  layer.current[0] = layer.current[1] = layer.current[2] = layer.current[3] = 1.0f;
  layer.matrixMode = GL_MODELVIEW;
  layer.program = glCreateProgram();
  glAttachShader(layer.program, compile(GL_VERTEX_SHADER, kVertexShader));
  glAttachShader(layer.program, compile(GL_FRAGMENT_SHADER, kFragmentShader));
  glLinkProgram(layer.program);
  GLint linked = 0;
  glGetProgramiv(layer.program, GL_LINK_STATUS, &linked);
  // `ready` is still false here, so later draws do nothing.
  if (!linked) return false;
  // Locations are settled by the link, so they can be asked for only after it succeeds.
  layer.position = glGetAttribLocation(layer.program, "position");
  layer.colour = glGetAttribLocation(layer.program, "colour");
  layer.texCoord = glGetAttribLocation(layer.program, "texCoord");
  layer.projection = glGetUniformLocation(layer.program, "projection");
  layer.textured = glGetUniformLocation(layer.program, "textured");
  layer.alphaTest = glGetUniformLocation(layer.program, "alphaTest");
  layer.alphaReference = glGetUniformLocation(layer.program, "alphaReference");
  layer.atlas = glGetUniformLocation(layer.program, "atlas");
  glGenBuffers(3, layer.buffers);
  makeQuadIndices();
  layer.ready = true;
  return true;
}

// Needs the context that beginWebGl ran in to be current, as GL names belong to their context. A
// second call does nothing.
void endWebGl() {
  if (!layer.ready) return;
  glDeleteBuffers(3, layer.buffers);
  glDeleteBuffers(1, &layer.quadIndices);
  glDeleteProgram(layer.program);
  layer.ready = false;
}

void webAlphaFunc(GLenum, GLclampf ref) { layer.reference = ref; }  // the saver asks GL_GREATER

void webColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  layer.current[0] = red, layer.current[1] = green, layer.current[2] = blue, layer.current[3] = alpha;
}

// Size, type and stride are ignored: the array must be packed floats, four to a corner. The
// texture coordinate and vertex pointers likewise expect two to a corner.
void webColorPointer(GLint, GLenum, GLsizei, const GLvoid* pointer) {
  layer.colours = static_cast<const float*>(pointer);
}

void webTexCoordPointer(GLint, GLenum, GLsizei, const GLvoid* pointer) {
  layer.texCoords = static_cast<const float*>(pointer);
}

void webVertexPointer(GLint, GLenum, GLsizei, const GLvoid* pointer) {
  layer.vertices = static_cast<const float*>(pointer);
}

// The mode is ignored and corners are taken as quads. Nothing is drawn until all three pointers
// are set. The digest is fed before drawQuads applies its own checks, so it also receives draws
// that those turn away.
void webDrawArrays(GLenum, GLint first, GLsizei count) {
  if (!layer.colours || !layer.texCoords || !layer.vertices) return;
  digestDraw(layer.colours, layer.texCoords, layer.vertices, first, count);
  drawQuads(layer.colours, layer.texCoords, layer.vertices, first, count);
}

void webRectd(GLdouble x1, GLdouble y1, GLdouble x2, GLdouble y2) {
  digestFade(layer.current[3]);
  float colours[16], texCoords[8] = {0};
  // 16 is bytes: the four floats of the current colour, repeated for each corner.
  for (int corner = 0; corner < 4; ++corner) std::memcpy(&colours[corner * 4], layer.current, 16);
  // Corners run around the rectangle, not in rows, to suit the 0 1 2, 0 2 3 indices.
  const float vertices[8] = {static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                             static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
                             static_cast<float>(x1), static_cast<float>(y2)};
  drawQuads(colours, texCoords, vertices, 0, 4);
}

// Texturing and the alpha test live in the shader, so they become flags. Lighting is dropped,
// being no WebGL capability, and the rest, such as blending, goes to WebGL.
void webEnable(GLenum capability) {
  if (capability == GL_TEXTURE_2D) layer.texturing = true;
  else if (capability == GL_ALPHA_TEST) layer.alphaTesting = true;
  else if (capability != GL_LIGHTING) glEnable(capability);
}

void webDisable(GLenum capability) {
  if (capability == GL_TEXTURE_2D) layer.texturing = false;
  else if (capability == GL_ALPHA_TEST) layer.alphaTesting = false;
  else if (capability != GL_LIGHTING) glDisable(capability);
}

void webEnableClientState(GLenum) {}  // every draw uses all three arrays

void webMatrixMode(GLenum mode) { layer.matrixMode = mode; }

// The saver loads the modelview with the identity and keeps it, so only
// the projection is kept here.
void webLoadIdentity() {
  if (layer.matrixMode == GL_PROJECTION) identity(layer.projectionMatrix);
}

void webShadeModel(GLenum) {}  // colours are always interpolated

void webTexEnvf(GLenum, GLenum, GLfloat) {}  // the shader modulates

void webDrawBuffer(GLenum) {}  // WebGL draws into the one back buffer it keeps

// gluOrtho2D onto the identity the saver loads first.
void webOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top) {
  if (layer.matrixMode != GL_PROJECTION) return;
  float* m = layer.projectionMatrix;
  identity(m);
  // Column-major: m[0] and m[5] scale, m[12] and m[13] shift. With left 0 and right 640, m[0] is
  // 0.003125 and m[12] is -1, so x = 0 lands on -1 and x = 640 on 1. Opposite edges must differ,
  // or this divides by zero.
  m[0] = static_cast<float>(2.0 / (right - left));
  m[5] = static_cast<float>(2.0 / (top - bottom));
  m[10] = -1.0f;
  m[12] = static_cast<float>(-(right + left) / (right - left));
  m[13] = static_cast<float>(-(top + bottom) / (top - bottom));
}

// WebGL takes no internal format 2: the texture keeps the format it is
// given. Its levels are made here as GLU makes them, not by the browser,
// whose filter rounds as it likes; sides must be powers of two, as WebGL 1
// wants for mipmaps anyway.
GLint webBuild2DMipmaps(GLenum target, GLint, GLsizei width, GLsizei height, GLenum format,
                        GLenum type, const void* data) {
  const int bytes = texelBytes(format);
  // Checked before any upload, so a refused call leaves the texture as it was.
  if (type != GL_UNSIGNED_BYTE || bytes == 0 || !powerOfTwo(width) || !powerOfTwo(height))
    return kGluInvalidValue;
  glTexImage2D(target, 0, format, width, height, 0, format, type, data);
  std::vector<uint8_t> above(static_cast<const uint8_t*>(data),
                             static_cast<const uint8_t*>(data) + size_t(width) * height * bytes);
  std::vector<uint8_t> below;
  // Runs down to 1x1, as a mipmapped texture needs its full chain. An 8x2 image gives 4x1, 2x1 and
  // 1x1; a side that reaches 1 stays there.
  for (GLint level = 1; width > 1 || height > 1; ++level) {
    const int nextWidth = width > 1 ? width / 2 : 1, nextHeight = height > 1 ? height / 2 : 1;
    below.resize(size_t(nextWidth) * nextHeight * bytes);
    halveTexture(above.data(), width, height, bytes, below.data());
    glTexImage2D(target, level, format, nextWidth, nextHeight, 0, format, type, below.data());
    // The level just made becomes the source of the next, so width and height must change with it.
    above.swap(below);
    width = nextWidth;
    height = nextHeight;
  }
  return 0;
}
