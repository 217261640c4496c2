// A small Windows program the Wine tests drive: it reads wisps.scr's
// resources the way Screen Saver Settings does, and plays the settings
// dialog's part for a preview: a parent window, `wisps.scr /p HWND`, and
// the parent destroyed under the running saver; and it posts the messages
// Windows sends a running saver.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// 100 marks a failure the probe found itself. Otherwise runPreview returns the saver's own exit
// code, so the printed line is what tells the two apart.
int fail(const char* what) {
  std::printf("probe: %s\n", what);
  std::fflush(stdout);
  return 100;
}

// FindResourceA takes the name before the type, the reverse of this function's own order. The text
// is searched as raw bytes, so it matches only resources stored with one byte per character, not
// UTF-16.
bool resourceHas(HMODULE module, LPCSTR type, LPCSTR name, const char* text) {
  HRSRC found = FindResourceA(module, name, type);
  if (!found) return false;
  HGLOBAL loaded = LoadResource(module, found);
  const char* data = static_cast<const char*>(LockResource(loaded));
  DWORD size = SizeofResource(module, found);
  return data && std::string(data, size).find(text) != std::string::npos;
}

// Every failure gives an empty string, which callers treat as a missing value. Only the string
// table 040904b0 is queried, so a value stored under another table reads as missing.
std::string versionValue(const char* path, const char* name) {
  DWORD ignored = 0, size = GetFileVersionInfoSizeA(path, &ignored);
  if (size == 0) return "";
  std::string block(size, '\0');
  if (!GetFileVersionInfoA(path, 0, size, &block[0])) return "";
  char* value = nullptr;
  UINT length = 0;
  std::string query = std::string("\\StringFileInfo\\040904b0\\") + name;
  if (!VerQueryValueA(&block[0], query.c_str(), reinterpret_cast<void**>(&value), &length)) return "";
  // VerQueryValueA points into `block`, so the text must be copied before the block goes out of
  // scope.
  return value ? std::string(value) : "";
}

int checkResources(const char* path) {
  // Loading as a data file maps the resources without running any of the saver's code.
  HMODULE module = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return fail("cannot load the saver as data");
  char name[64] = {0};
  if (LoadStringA(module, 1, name, sizeof name) <= 0 || std::strcmp(name, "Wisps") != 0)
    return fail("string 1 is not \"Wisps\"");
  // Both texts must be present: "PerMonitorV2" is the newer form of the DPI declaration, "true/pm"
  // the older one.
  if (!resourceHas(module, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1), "PerMonitorV2") ||
      !resourceHas(module, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1), "true/pm"))
    return fail("manifest 1 does not declare per-monitor DPI awareness");
  if (versionValue(path, "ProductName") != "Wisps") return fail("no product name \"Wisps\"");
  if (versionValue(path, "FileDescription").empty()) return fail("no file description");
  if (versionValue(path, "ProductVersion").empty()) return fail("no product version");
  std::printf("resources ok: %s %s\n", name, versionValue(path, "ProductVersion").c_str());
  return 0;
}

// Keeps this thread's windows answering while time passes. The unsigned subtraction survives the
// tick counter's wrap: from 0xFFFFFFF0 to 0x10 is still 32 ms.
void pumpFor(DWORD milliseconds) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < milliseconds) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    // With no handles given, this returns on new input or after 10 ms, so the loop neither spins
    // nor overruns its limit by much while idle.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// A WS_POPUP window without a border has a client area of exactly width by height, which
// runPreview's size check relies on. DefWindowProcA posts no quit message on destruction, so
// pumping can go on after the parent is gone.
HWND makeParent(int width, int height) {
  WNDCLASSA parentClass{};
  parentClass.lpfnWndProc = DefWindowProcA;
  parentClass.hInstance = GetModuleHandleA(nullptr);
  parentClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  parentClass.lpszClassName = "WispsPreviewParent";
  RegisterClassA(&parentClass);
  return CreateWindowExA(0, "WispsPreviewParent", "Wisps preview parent",
                         WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height, nullptr,
                         nullptr, parentClass.hInstance, nullptr);
}

// The handle is passed in decimal: 0x10052 becomes `/p 65618`. The path is quoted because it may
// contain spaces. On success `process` holds the handle that runPreview waits on.
bool startSaver(const char* path, HWND parent, PROCESS_INFORMATION* process) {
  char command[512];
  std::snprintf(command, sizeof command, "\"%s\" /p %lu", path,
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent)));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  return CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        process) != 0;
}

// Looks up to 600 times, 50 ms apart, and returns null after about 30 s. The pumping between looks
// is needed: a child created by another process sends messages to the parent's thread, and the
// saver could hang if nobody answered them.
HWND awaitPreview(HWND parent) {
  for (int waited = 0; waited < 30000; waited += 50) {
    HWND child = FindWindowExA(parent, nullptr, "WindowsScreenSaverClass", "Preview");
    if (child) return child;
    pumpFor(50);
  }
  return nullptr;
}

int runPreview(const char* path, DWORD showMs) {
  const int width = 200, height = 150;
  HWND parent = makeParent(width, height);
  if (!parent) return fail("no parent window");
  PROCESS_INFORMATION process{};
  if (!startSaver(path, parent, &process)) return fail("cannot start the saver");
  HWND child = awaitPreview(parent);
  if (!child) return fail("no preview child appeared");
  RECT area{};
  GetClientRect(child, &area);
  std::printf("preview %ldx%ld\n", area.right - area.left, area.bottom - area.top);
  // Flushed now, so the size can be read while the preview is still running.
  std::fflush(stdout);
  if (area.right - area.left != width || area.bottom - area.top != height)
    return fail("the preview does not fill its parent");
  pumpFor(showMs);
  // Checked before the parent goes; otherwise a saver that had already quit would pass for one
  // that ended with its parent.
  if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) return fail("the saver ended early");
  DestroyWindow(parent);
  DWORD start = GetTickCount();
  // The parent's thread keeps pumping here too, in 20 ms slices, so the saver can finish its
  // shutdown. After 10 s it counts as stuck.
  while (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
    if (GetTickCount() - start > 10000) return fail("the saver outlived its parent");
    pumpFor(20);
  }
  // Starts at 1 so that a failed query reads as a failure, not as a clean exit.
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  std::printf("saver exit %lu\n", static_cast<unsigned long>(code));
  return static_cast<int>(code);
}

// Posts one message to the running full-screen saver, as Windows would.
int postToSaver(UINT message, WPARAM wParam, LPARAM lParam) {
  // The title keeps a preview from matching, as that one is called "Preview". Exit code 0 means
  // only that the message was queued; whoever runs the probe must still give the saver time to
  // handle it.
  HWND saver = FindWindowA("WindowsScreenSaverClass", "Screen Saver");
  if (!saver) return fail("no full-screen saver window");
  if (!PostMessageA(saver, message, wParam, lParam)) return fail("could not post");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Base 0 lets the numbers be written in decimal or with a 0x prefix: "0x218" gives 536.
  if (argc == 5 && std::strcmp(argv[1], "post") == 0)
    return postToSaver(static_cast<UINT>(std::strtoul(argv[2], nullptr, 0)),
                       static_cast<WPARAM>(std::strtoul(argv[3], nullptr, 0)),
                       static_cast<LPARAM>(std::strtol(argv[4], nullptr, 0)));
  if (argc == 3 && std::strcmp(argv[1], "resources") == 0) return checkResources(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "preview") == 0)
    return runPreview(argv[2], static_cast<DWORD>(std::atoi(argv[3])));
  return fail("usage: scr_probe resources SCR | preview SCR MILLISECONDS | post MESSAGE WPARAM LPARAM");
}
