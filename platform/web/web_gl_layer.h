// The project's GL layer over WebGL: the fixed-function state the saver's
// calls set (platform/web_gl.h), kept for the shader pair (webgl_program)
// that draws by it.
#pragma once

/// The fixed-function state as a new context starts: identity matrices,
/// white, nothing enabled.
void beginDrawState();
