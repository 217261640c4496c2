// The OpenGL 1.1 and GLU calls of the portable core, in the browser: the
// project's own small layer over WebGL (one shader pair, an ortho matrix,
// stream buffers for the client arrays, quads as indexed triangles). The
// core calls them by their usual names.
#pragma once

#include <GLES2/gl2.h>

// What OpenGL 1.1 has and WebGL has not.
#define GL_QUADS 0x0007
#define GL_MODELVIEW 0x1700
#define GL_PROJECTION 0x1701
#define GL_ALPHA_TEST 0x0BC0
#define GL_LIGHTING 0x0B50
#define GL_SMOOTH 0x1D01
#define GL_FLAT 0x1D00
#define GL_TEXTURE_ENV 0x2300
#define GL_TEXTURE_ENV_MODE 0x2200
#define GL_MODULATE 0x2100
#define GL_VERTEX_ARRAY 0x8074
#define GL_COLOR_ARRAY 0x8076
#define GL_TEXTURE_COORD_ARRAY 0x8078
#define GL_DOUBLE 0x140A
typedef double GLdouble;
typedef double GLclampd;

void webAlphaFunc(GLenum func, GLclampf ref);
void webColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void webColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
void webTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
void webVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
void webDrawArrays(GLenum mode, GLint first, GLsizei count);
void webRectd(GLdouble x1, GLdouble y1, GLdouble x2, GLdouble y2);
void webEnable(GLenum capability);
void webDisable(GLenum capability);
void webEnableClientState(GLenum array);
void webMatrixMode(GLenum mode);
void webLoadIdentity();
void webShadeModel(GLenum mode);
void webTexEnvf(GLenum target, GLenum name, GLfloat value);
void webDrawBuffer(GLenum buffer);
void webOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top);
GLint webBuild2DMipmaps(GLenum target, GLint components, GLsizei width, GLsizei height,
                        GLenum format, GLenum type, const void* data);

// The core's calls go to the layer; the layer itself (which defines
// WISPS_WEB_GL_LAYER) calls WebGL's own glEnable, glDisable and the rest.
// Were the names mapped there too, glEnable(GL_BLEND) would call itself
// forever; the compiler, free to assume that never happens, took every
// capability but the alpha test and lighting for the texture, so blending
// never reached WebGL and the fade rectangle was drawn textured.
#if !defined(WISPS_WEB_GL_LAYER)
#define glAlphaFunc webAlphaFunc
#define glColor4f webColor4f
#define glColorPointer webColorPointer
#define glTexCoordPointer webTexCoordPointer
#define glVertexPointer webVertexPointer
#define glDrawArrays webDrawArrays
#define glRectd webRectd
#define glEnable webEnable
#define glDisable webDisable
#define glEnableClientState webEnableClientState
#define glMatrixMode webMatrixMode
#define glLoadIdentity webLoadIdentity
#define glShadeModel webShadeModel
#define glTexEnvf webTexEnvf
#define glDrawBuffer webDrawBuffer
#define gluOrtho2D webOrtho2D
#define gluBuild2DMipmaps webBuild2DMipmaps
#endif
