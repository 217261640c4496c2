// enterSaverState and leaveSaverState, in plain OpenGL: the compatibility
// context Qt Quick gets from Mesa has both the fixed-function calls the
// saver makes and the programs and buffers Qt draws with.
#include "platform/plasma/frame_state.h"

#include "platform/common/shared_state.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

namespace {

// Qt's scene graph draws with at most a few generic attributes.
const GLuint kQtAttributes = 8;

void putQtBindingsAside() {
  glUseProgram(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  for (GLuint i = 0; i < kQtAttributes; ++i) glDisableVertexAttribArray(i);
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace

void enterSaverState(int width, int height, unsigned puffTexture) {
  // Qt's framebuffer object, whose colour attachment is the saver's back buffer.
  sharedState.drawsIntoFramebuffer = true;
  putQtBindingsAside();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glAlphaFunc(GL_GREATER, 0);
  glEnable(GL_ALPHA_TEST);
  glShadeModel(GL_FLAT);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, width, 0, height);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glBindTexture(GL_TEXTURE_2D, puffTexture);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void leaveSaverState() {
  // Alpha only: the colours stay as the saver left them.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glShadeModel(GL_SMOOTH);
  glBindTexture(GL_TEXTURE_2D, 0);
  putQtBindingsAside();
  sharedState.drawsIntoFramebuffer = false;
}
