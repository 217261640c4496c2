// The saver window: creation, ticks and destruction forwarded to
// ScreenSaverProc after the library's own work, and the full-screen close
// rules. Every message goes on to ScreenSaverProc, which hands what it does
// not handle to DefScreenSaverProc. The library's state is one record that
// runSaverWindow owns; the window reaches it through its user data.
#include "platform/win32/saver_library.h"

#include "platform/common/close_rules.h"

#include <imm.h>

namespace {

const char kClassName[] = "WindowsScreenSaverClass";

struct LibraryState {
  LibraryMode mode;
  CloseWatch watch;
  bool closing;   // a close is pending: no more ticks
  bool running;   // the saver window exists
  int acLine;     // AC line status at creation
};

LibraryState freshLibrary(LibraryMode mode) { return LibraryState{mode, {}, false, false, 255}; }

// What DefScreenSaverProc goes by on a window that is not the library's
// (a test's own window, say): full screen, no saver running.
const LibraryState kNoSaver = freshLibrary(LibraryMode::FullScreen);

// The record handed over as the window is created (CreateWindowExA's
// parameter) and kept in its user data; null before WM_NCCREATE.
LibraryState* libraryOf(HWND window) {
  return reinterpret_cast<LibraryState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

void keepLibrary(HWND window, LPARAM createParameters) {
  const CREATESTRUCTA* creation = reinterpret_cast<const CREATESTRUCTA*>(createParameters);
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
}

int acLineStatus() {
  SYSTEM_POWER_STATUS status;
  return GetSystemPowerStatus(&status) ? status.ACLineStatus : 255;
}

void beginClose(LibraryState* library, HWND window) {
  if (library->closing) return;
  library->closing = true;
  PostMessageA(window, WM_CLOSE, 0, 0);
}

void onCreate(LibraryState* library, HWND window) {
  ImmAssociateContext(window, nullptr);
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  SaverMode mode = library->mode == LibraryMode::FullScreen ? SaverMode::FullScreen : SaverMode::Preview;
  library->watch = watchInput(mode, cursor.x, cursor.y);
  library->watch.focused = true;  // the new top-most window is the active one
  library->acLine = acLineStatus();
  library->running = true;
}

// The close rules apply in full screen only; a preview ends with its parent.
bool messageCloses(LibraryState* library, UINT message, WPARAM wParam, LPARAM lParam) {
  if (library->mode != LibraryMode::FullScreen) return false;
  InputEvent event{InputKind::KeyDown, 0, 0, false};
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      event.kind = InputKind::ButtonDown;
      break;
    case WM_MOUSEMOVE: {
      POINT cursor{0, 0};
      GetCursorPos(&cursor);
      event = InputEvent{InputKind::PointerMoved, cursor.x, cursor.y, false};
      break;
    }
    case WM_ACTIVATEAPP:
      if (wParam) return false;
      event.kind = InputKind::FocusLost;
      break;
    case WM_POWERBROADCAST:
      return powerBroadcastCloses(static_cast<unsigned>(wParam), static_cast<long>(lParam),
                                  library->acLine, acLineStatus());
    default:
      return false;
  }
  return inputCloses(&library->watch, event);
}

LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) keepLibrary(window, lParam);
  LibraryState* library = libraryOf(window);
  if (!library) return ScreenSaverProc(window, message, wParam, lParam);  // before WM_NCCREATE
  switch (message) {
    case WM_CREATE:
      onCreate(library, window);
      break;
    case WM_TIMER:
      if (library->closing) return 0;
      Sleep(0);  // the rest of this time slice is the desktop's
      break;
    case WM_DESTROY: {
      LRESULT result = ScreenSaverProc(window, message, wParam, lParam);
      library->running = false;
      PostQuitMessage(0);
      return result;
    }
    default:
      if (messageCloses(library, message, wParam, lParam)) beginClose(library, window);
      break;
  }
  return ScreenSaverProc(window, message, wParam, lParam);
}

bool registerSaverClass(HINSTANCE instance) {
  WNDCLASSA saverClass{};
  saverClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  saverClass.lpfnWndProc = saverWindowProc;
  saverClass.hInstance = instance;
  saverClass.hCursor = nullptr;  // full screen shows none; a preview sets its own
  saverClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  saverClass.lpszClassName = kClassName;
  return RegisterClassA(&saverClass) != 0;
}

HWND createSaverWindow(HINSTANCE instance, LibraryState* library, HWND parent) {
  if (library->mode == LibraryMode::Preview) {
    RECT area{0, 0, 0, 0};
    GetClientRect(parent, &area);
    return CreateWindowExA(0, kClassName, "Preview", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                           0, area.right - area.left, area.bottom - area.top, parent, nullptr,
                           instance, library);
  }
  int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  return CreateWindowExA(WS_EX_TOPMOST, kClassName, "Screen Saver", WS_POPUP | WS_VISIBLE, x, y,
                         width, height, nullptr, nullptr, instance, library);
}

}  // namespace

int runSaverWindow(HINSTANCE instance, LibraryMode mode, HWND parent) {
  LibraryState library = freshLibrary(mode);  // lives as long as the window's message loop
  if (!registerSaverClass(instance)) return -1;
  HWND window = createSaverWindow(instance, &library, parent);
  if (!window) return -1;
  if (mode == LibraryMode::FullScreen) SetForegroundWindow(window);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

LRESULT WINAPI DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const LibraryState* known = libraryOf(window);
  const LibraryState& library = known ? *known : kNoSaver;
  switch (message) {
    case WM_SETCURSOR:
      if (library.mode == LibraryMode::FullScreen) {
        SetCursor(nullptr);
        return TRUE;
      }
      SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
      return TRUE;
    case WM_SYSCOMMAND: {
      // No second saver while this one runs, and no Alt+F4 close of it.
      WPARAM command = wParam & 0xFFF0;
      if (library.running && (command == SC_SCREENSAVE || command == SC_CLOSE)) return 0;
      break;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
