// The small set of Win32 and WGL names the saver calls, for systems without
// Windows. Handles are opaque; no X11, GLX or EGL name leaks through here.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
// Gives code written against Win32 the types, constants and prototypes it needs to compile, with
// the function bodies defined elsewhere. The prototypes follow Win32's drawing order: take a
// device context, choose and set its pixel format, create a WGL context, make it current, then
// swap buffers.
#define TRUE 1
#define FALSE 0

// Each handle points to its own incomplete struct, so passing an HDC where an HWND is expected
// fails to compile.
typedef struct PlatformWindow* HWND;
typedef struct PlatformDeviceContext* HDC;
typedef struct PlatformRenderContext* HGLRC;
typedef struct PlatformInstance* HINSTANCE;

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
// Fixed at 32 bits because unsigned long is 64 bits wide on most 64-bit Unix systems.
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef uintptr_t UINT_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

typedef struct tagRECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} RECT;

// Field order and widths give 8 + 20 + 12 = 40 bytes with no padding.
typedef struct tagPIXELFORMATDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits, cRedShift, cGreenBits, cGreenShift, cBlueBits, cBlueShift;
  BYTE cAlphaBits, cAlphaShift;
  BYTE cAccumBits, cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;
  DWORD dwLayerMask;
  DWORD dwVisibleMask;
  DWORD dwDamageMask;
} PIXELFORMATDESCRIPTOR;

#define PFD_DOUBLEBUFFER 0x00000001u
#define PFD_DRAW_TO_WINDOW 0x00000004u
#define PFD_SUPPORT_OPENGL 0x00000020u
// A value for iPixelType, not a bit to combine into dwFlags.
#define PFD_TYPE_RGBA 0
#define PFD_MAIN_PLANE 0

#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_TIMER 0x0113u

typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC deviceContext);
BOOL GetClientRect(HWND window, RECT* rect);
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC callback);
BOOL KillTimer(HWND window, UINT_PTR id);
DWORD GetCurrentProcessId(void);
int ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* descriptor);
BOOL SetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR* descriptor);
BOOL SwapBuffers(HDC deviceContext);
HGLRC wglCreateContext(HDC deviceContext);
BOOL wglMakeCurrent(HDC deviceContext, HGLRC renderContext);
BOOL wglDeleteContext(HGLRC renderContext);
