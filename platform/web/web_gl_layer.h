// The life of the project's GL layer over WebGL in one context: its shader
// pair, matrices and stream buffers.
#pragma once

/// Sets up the layer in the current context; once per context.
bool beginWebGl();
/// Lets go of the layer's objects in the current context.
void endWebGl();
