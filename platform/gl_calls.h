// The few OpenGL calls of the core that the draw digest watches: the fade's
// colour and rectangle, the client arrays and the array draw. Each goes to
// OpenGL unchanged. Beside them the draw buffer: a saver drawn into a
// framebuffer object (the Plasma wallpaper's, in Qt's) has no back buffer,
// and its colour attachment stands for it.
#pragma once

#include <GL/gl.h>

void wispsColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void wispsRectd(GLdouble x1, GLdouble y1, GLdouble x2, GLdouble y2);
void wispsColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
void wispsTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
void wispsVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
void wispsDrawArrays(GLenum mode, GLint first, GLsizei count);
void wispsDrawBuffer(GLenum mode);

#define glColor4f wispsColor4f
#define glRectd wispsRectd
#define glColorPointer wispsColorPointer
#define glTexCoordPointer wispsTexCoordPointer
#define glVertexPointer wispsVertexPointer
#define glDrawArrays wispsDrawArrays
#define glDrawBuffer wispsDrawBuffer
