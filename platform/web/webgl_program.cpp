// The layer's shader pair over WebGL 1, which does what the saver's
// fixed-function state asks (smooth colours, a modulating luminance-alpha
// texture, the alpha test), and its quads drawn as two triangles each.
#define WISPS_WEB_GL_LAYER
#include "platform/web/webgl_program.h"
#include "platform/web_gl.h"
#if defined(glEnable)
#error "the layer must call WebGL's own glEnable, not itself"
#endif

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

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

const int kMaxCorners = 3600 * 4;

// The shader pair and buffers of the one context the layer is set up in.
// GL's calls carry no data pointer: this is the layer's one record of them.
struct Program {
  bool ready;
  GLuint program;
  GLint position, colour, texCoord;
  GLint projection, textured, alphaTest, alphaReference, atlas;
  GLuint buffers[3];
  GLuint quadIndices;
};

Program layer;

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
    const uint16_t pattern[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                 base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)};
    std::memcpy(&indices[quad * 6], pattern, sizeof pattern);
  }
  glGenBuffers(1, &layer.quadIndices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, layer.quadIndices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * 2, indices.data(), GL_STATIC_DRAW);
}

void upload(int which, GLint attribute, int size, const float* data, int first, int count) {
  glBindBuffer(GL_ARRAY_BUFFER, layer.buffers[which]);
  glBufferData(GL_ARRAY_BUFFER, count * size * 4, data + first * size, GL_STREAM_DRAW);
  glEnableVertexAttribArray(attribute);
  glVertexAttribPointer(attribute, size, GL_FLOAT, GL_FALSE, 0, nullptr);
}

void setUniforms(const DrawState& state) {
  glUseProgram(layer.program);
  glUniformMatrix4fv(layer.projection, 1, GL_FALSE, state.projection);
  glUniform1i(layer.textured, state.texturing);
  glUniform1i(layer.alphaTest, state.alphaTesting);
  glUniform1f(layer.alphaReference, state.reference);
  glUniform1i(layer.atlas, 0);
}

}  // namespace

void drawQuads(const DrawState& state, const float* colours, const float* texCoords,
               const float* vertices, int first, int count) {
  if (!layer.ready || count <= 0 || count > kMaxCorners) return;
  setUniforms(state);
  upload(0, layer.position, 2, vertices, first, count);
  upload(1, layer.colour, 4, colours, first, count);
  upload(2, layer.texCoord, 2, texCoords, first, count);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, layer.quadIndices);
  glDrawElements(GL_TRIANGLES, count / 4 * 6, GL_UNSIGNED_SHORT, nullptr);
}

bool beginProgram() {
  layer = Program{};
  layer.program = glCreateProgram();
  glAttachShader(layer.program, compile(GL_VERTEX_SHADER, kVertexShader));
  glAttachShader(layer.program, compile(GL_FRAGMENT_SHADER, kFragmentShader));
  glLinkProgram(layer.program);
  GLint linked = 0;
  glGetProgramiv(layer.program, GL_LINK_STATUS, &linked);
  if (!linked) return false;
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

void endProgram() {
  if (!layer.ready) return;
  glDeleteBuffers(3, layer.buffers);
  glDeleteBuffers(1, &layer.quadIndices);
  glDeleteProgram(layer.program);
  layer.ready = false;
}
