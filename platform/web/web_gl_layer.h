// The project's GL layer over WebGL in one context: the life of its shader
// pair and stream buffers, the fixed-function state it draws by, and its
// draw of quads. Shared by the layer's files only.
#pragma once

/// What the saver's fixed-function calls have set that the shaders use.
struct DrawState {
  float projection[16];
  bool texturing, alphaTesting;
  float reference;  // the alpha test's, GL_GREATER
};

/// Sets up the layer in the current context; once per context.
bool beginWebGl();
/// Lets go of the layer's objects in the current context.
void endWebGl();
/// The fixed-function state as a new context starts: identity matrices,
/// white, nothing enabled.
void beginDrawState();
/// Draws `count` corners from `first` as quads, two triangles each.
void drawQuads(const DrawState& state, const float* colours, const float* texCoords,
               const float* vertices, int first, int count);
