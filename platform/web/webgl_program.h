// The GL layer's shader pair and stream buffers in one WebGL context, and
// its draw of quads by the fixed-function state the layer keeps.
#pragma once

/// What the saver's fixed-function calls have set that the shaders use.
struct DrawState {
  float projection[16];
  bool texturing, alphaTesting;
  float reference;  // the alpha test's, GL_GREATER
};

/// Makes the shader pair and buffers in the current context; once per
/// context. False when the pair does not link.
bool beginProgram();
/// Lets go of the pair and buffers in the current context.
void endProgram();
/// Draws `count` corners from `first` as quads, two triangles each.
void drawQuads(const DrawState& state, const float* colours, const float* texCoords,
               const float* vertices, int first, int count);
