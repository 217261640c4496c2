// wisps.scr for real under Wine (32-bit prefix) on private Xvfb servers: the
// switches, full screen and its close rules, the preview, the resources, and
// what the PE file imports.
#include <gtest/gtest.h>

#include "x_session.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const int kPictureTimeoutMs = 30000;
const int kExitTimeoutMs = 15000;

// Wine maps drive Z: to the Linux root, so an absolute path needs only the prefix and turned
// slashes: /tmp/a.scr becomes Z:\tmp\a.scr.
std::string windowsPath(const std::string& path) {
  std::string out = "Z:" + path;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

// The command goes through the shell, so the caller does the quoting. Only standard output is
// collected. The exit status is dropped and a failed popen gives an empty string, so callers have
// to judge by the text.
std::string capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

class Wine : public ::testing::Test {
 protected:
  // Declared before the saver: members are destroyed in reverse order, so the display outlives the
  // process that draws on it. The full-screen test compares the saver's window with this size.
  XvfbServer server{320, 240};
  ChildProcess saver;

  // The saver and the probe must both run with this prefix and display: they then share one
  // wineserver, which is what lets a message posted by the probe reach the saver's window.
  // WINEDEBUG=-all keeps Wine's own messages out of the captured output.
  std::vector<std::string> environment() const {
    return {"WINEPREFIX=" WISPS_WINE_PREFIX, "WINEARCH=win32", "WINEDEBUG=-all",
            "DISPLAY=" + server.name};
  }

  void SetUp() override { ASSERT_TRUE(server.running()) << "Xvfb did not start"; }

  // Every Wine process of the prefix goes, so the next test starts clean.
  void TearDown() override {
    saver.signal(SIGKILL);
    // The result is read but not acted on, since there may be no wineserver left to kill.
    if (std::system("WINEPREFIX=" WISPS_WINE_PREFIX " wineserver -k >/dev/null 2>&1") != 0) {
    }
  }

  // Both inserts go to the front, so the program is put in first and "wine" ends up before it:
  // start(WISPS_SCR, {"/s"}) runs wine, the saver, then /s.
  void start(const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    args.insert(args.begin(), "wine");
    ASSERT_TRUE(saver.start(args, environment()));
  }

  bool windowShown(const std::string& title) { return !windowsNamed(server.display, title).empty(); }

  // Waits until more than the share `lit` of the whole screen is lit and blue dominates; 0.2 asks
  // for over a fifth. A saver that has ended also stops the wait, so a crash does not cost the
  // full timeout, and the checks below then tell an early end from a picture that never came. The
  // colours live outside the lambda so that the last reading can be reported.
  bool showsSmoke(double lit) {
    ScreenColours colours;
    bool shown = eventually(kPictureTimeoutMs, [&] {
      colours = readScreen(server.display, DefaultRootWindow(server.display));
      return (blueDominant(colours) && colours.lit > lit) || saver.waitFor(0);
    });
    EXPECT_FALSE(saver.exited()) << "ended with " << saver.exitCode();
    EXPECT_TRUE(shown && !saver.exited()) << "lit " << colours.lit << ", rgb " << colours.red
                                          << " " << colours.green << " " << colours.blue;
    return shown && !saver.exited();
  }

  void xdotool(const std::string& arguments) {
    ASSERT_EQ(runWithDisplay(server, "xdotool " + arguments), 0) << "xdotool " << arguments;
  }

  // Returns once the window exists and smoke is on the screen, so keys, motion or messages sent
  // afterwards meet a saver that is already drawing.
  void startFullScreen() {
    start(WISPS_SCR, {"/s"});
    ASSERT_TRUE(eventually(kPictureTimeoutMs, [&] { return windowShown("Screen Saver"); }));
    ASSERT_TRUE(showsSmoke(0.2));
  }

  void expectExit(int code) {
    ASSERT_TRUE(saver.waitFor(kExitTimeoutMs)) << "the saver did not end";
    EXPECT_EQ(saver.exitCode(), code) << saver.errors();
  }
};

TEST_F(Wine, FullScreenShowsSmokeOverTheScreenAndAKeyEndsIt) {
  startFullScreen();
  std::vector<Window> windows = windowsNamed(server.display, "Screen Saver");
  ASSERT_EQ(windows.size(), 1u);
  XWindowAttributes attributes{};
  XGetWindowAttributes(server.display, windows[0], &attributes);
  EXPECT_EQ(attributes.x, 0);
  EXPECT_EQ(attributes.y, 0);
  EXPECT_EQ(attributes.width, 320);  // the whole virtual screen
  EXPECT_EQ(attributes.height, 240);
  xdotool("key space");
  expectExit(0);
}

TEST_F(Wine, FullScreenKeepsRunningForFourPixelsOfMotionAndEndsAtFive) {
  // The pointer is placed before the saver starts, so that the position it starts from is known.
  // Two right and two down make 4 pixels, which must not end it; one more to the right makes 5.
  // The two axes are added: in a straight line the last point is only about 3.6 pixels from the
  // first.
  xdotool("mousemove 100 100");
  startFullScreen();
  xdotool("mousemove 102 100");
  xdotool("mousemove 102 102");
  // Gives the saver time to act on the motion; waitFor(0) only looks at the state at that moment.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_FALSE(saver.waitFor(0)) << "ended with " << saver.exitCode();
  xdotool("mousemove 103 102");
  expectExit(0);
}

// Messages Windows itself sends a running saver, posted by the probe.
struct PostedMessage {
  // The label for failure messages. The other three stay text because they are handed to the probe
  // as command-line arguments.
  const char* what;
  const char* message;
  const char* wParam;
  const char* lParam;
};
const PostedMessage kPowerStatusUnchanged{"power status, AC as it was", "0x218", "0xA", "0"};
const PostedMessage kResumeFromFailure{"resume after a failure", "0x218", "0x7", "1"};
const PostedMessage kStartAnotherSaver{"SC_SCREENSAVE", "0x112", "0xF140", "0"};
const PostedMessage kAltF4{"SC_CLOSE", "0x112", "0xF060", "0"};
const PostedMessage kResumeCritical{"critical resume", "0x218", "0x6", "0"};
const PostedMessage kDeactivated{"WM_ACTIVATEAPP FALSE", "0x1C", "0", "0"};
const PostedMessage kSuspend{"suspend", "0x218", "0x4", "0"};

TEST_F(Wine, SystemMessagesFollowTheCloseRules) {
  // A closing message ends its saver, so each one gets a fresh saver, which must first survive the
  // four harmless messages in a row.
  for (const PostedMessage& closing : {kResumeCritical, kDeactivated, kSuspend}) {
    SCOPED_TRACE(closing.what);
    saver = ChildProcess();
    startFullScreen();
    for (const PostedMessage& harmless : {kPowerStatusUnchanged, kResumeFromFailure, kStartAnotherSaver, kAltF4}) {
      ChildProcess post;
      ASSERT_TRUE(post.start({"wine", SCR_PROBE, "post", harmless.message, harmless.wParam, harmless.lParam},
                             environment()));
      ASSERT_TRUE(post.waitFor(kExitTimeoutMs));
      EXPECT_EQ(post.exitCode(), 0) << harmless.what;
    }
    // The probe's end says only that the message was posted. The pause lets the saver handle it,
    // so that a wrong close shows up here and is not taken for the effect of the closing message
    // below.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(saver.waitFor(0)) << "ended on a message that must not end it";
    // Still exactly one window: the request to start a screen saver must not have opened a second.
    EXPECT_EQ(windowsNamed(server.display, "Screen Saver").size(), 1u);
    ChildProcess post;
    ASSERT_TRUE(post.start({"wine", SCR_PROBE, "post", closing.message, closing.wParam, closing.lParam},
                           environment()));
    ASSERT_TRUE(post.waitFor(kExitTimeoutMs));
    expectExit(0);
    // Called by hand to clear the prefix before the next round. The framework calls it again after
    // the test, so it has to bear being run twice.
    TearDown();
  }
}

TEST_F(Wine, UnknownSwitchesAndMissingOrBadPreviewHandlesExitMinusOne) {
  for (std::string arg : {"/x", "/p", "/p 12345", "-l"}) {
    SCOPED_TRACE(arg);
    saver = ChildProcess();
    std::vector<std::string> args;
    std::istringstream words(arg);
    // Splits at blanks, so "/p 12345" is passed as two arguments, the switch and a handle, while
    // "/p" alone has no handle.
    for (std::string word; words >> word;) args.push_back(word);
    start(WISPS_SCR, args);
    expectExit(255);  // -1, as the process exit code reads on Linux
    EXPECT_FALSE(windowShown("Screen Saver"));
  }
}

TEST_F(Wine, ConfigureAndNoArgumentsShowNothing) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"/c"}, std::vector<std::string>{}, std::vector<std::string>{"/c:123"},
        std::vector<std::string>{"/a", "123"}}) {
    // With no arguments there is no args[0] to read, hence the label.
    SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
    saver = ChildProcess();
    start(WISPS_SCR, args);
    bool shown = false;
    // Looks for both titles on each poll until the process ends, and `shown` stays true once set,
    // so a window that came and went between start and exit can still be caught. The result is not
    // needed here, as expectExit checks the end.
    eventually(kExitTimeoutMs, [&] {
      shown = shown || windowShown("Screen Saver") || windowShown("Preview");
      return saver.waitFor(0);
    });
    expectExit(0);
    EXPECT_FALSE(shown);
  }
}

// Wine draws OpenGL in a child window into an X window of its own, kept
// off-screen (XComposite) below a hidden 1x1 holder: the preview's picture
// is read from the most lit 200x150 window anywhere in the tree.
void findPreviewPicture(Display* display, Window window, ScreenColours* best) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // Size alone can match several windows, such as the parent and the drawing inside it, so the
    // most lit one wins. Only viewable windows are read, since the X server refuses to read the
    // picture of an unmapped one.
    if (XGetWindowAttributes(display, children[i], &attributes) && attributes.width == 200 &&
        attributes.height == 150 && attributes.map_state == IsViewable) {
      ScreenColours colours = readScreen(display, children[i]);
      if (colours.lit > best->lit) *best = colours;
    }
    // Goes down into windows of other sizes too, because the picture may hang below the 1x1
    // holder.
    findPreviewPicture(display, children[i], best);
  }
  if (children) XFree(children);
}

ScreenColours previewPicture(Display* display) {
  ScreenColours best;
  XSync(display, False);
  findPreviewPicture(display, DefaultRootWindow(display), &best);
  return best;
}

TEST_F(Wine, PreviewDrawsIntoItsParentAndEndsWithIt) {
  // The probe makes a 200x150 parent at the screen's corner, runs
  // `wisps.scr /p HWND`, destroys the parent after a while and reports the
  // saver's exit code as its own.
  start(SCR_PROBE, {"preview", windowsPath(WISPS_SCR), "12000"});
  ScreenColours colours;
  EXPECT_TRUE(eventually(kPictureTimeoutMs, [&] {
    colours = previewPicture(server.display);
    return blueDominant(colours) || saver.waitFor(0);
  }) && !saver.exited()) << "lit " << colours.lit;
  // The parent is still to be destroyed at this point, so the longer limit applies.
  ASSERT_TRUE(saver.waitFor(kPictureTimeoutMs));
  EXPECT_EQ(saver.exitCode(), 0) << saver.output();
  EXPECT_NE(saver.output().find("preview 200x150"), std::string::npos);
}

TEST_F(Wine, ResourcesNameTheSaverAndDeclareDpiAwareness) {
  start(SCR_PROBE, {"resources", windowsPath(WISPS_SCR)});
  ASSERT_TRUE(saver.waitFor(kExitTimeoutMs));
  EXPECT_EQ(saver.exitCode(), 0) << saver.output();
}

TEST_F(Wine, TheWindowsBuildComputesWhatTheLinuxBuildComputes) {
  std::string linux = capture("'" SIM_TRACE "'");
  start(SIM_TRACE_EXE, {});
  ASSERT_TRUE(saver.waitFor(60000));
  EXPECT_EQ(saver.exitCode(), 0);
  std::string windows = saver.output();
  // The Windows program ends its lines with \r\n, the Linux one with \n; without the carriage
  // returns the two texts can be compared byte for byte.
  windows.erase(std::remove(windows.begin(), windows.end(), '\r'), windows.end());
  // Two empty outputs would be equal as well, so the trace must first be seen to hold something.
  EXPECT_NE(linux.find("water "), std::string::npos) << linux;
  EXPECT_EQ(windows, linux);
}

TEST(WindowsImage, IsAGuiPe32ThatImportsOnlySystemDlls) {
  // A 32-bit (PE32, not PE32+) GUI image for the i386, in file 5.44's words
  // ("PE32 executable (GUI) Intel 80386, for MS Windows") or 5.46's
  // ("PE32 executable for MS Windows 5.01 (GUI), Intel i386").
  std::string kind = capture("file -b '" WISPS_SCR "'");
  // rfind from position 0 is a test for a prefix. The blank after PE32 matters: "PE32+ executable"
  // does not match.
  EXPECT_EQ(kind.rfind("PE32 executable ", 0), 0u) << kind;
  EXPECT_NE(kind.find("MS Windows"), std::string::npos) << kind;
  EXPECT_NE(kind.find("(GUI)"), std::string::npos) << kind;
  EXPECT_TRUE(kind.find("Intel 80386") != std::string::npos ||
              kind.find("Intel i386") != std::string::npos)
      << kind;
  std::string headers = capture("i686-w64-mingw32-objdump -p '" WISPS_SCR "'");
  const std::set<std::string> system = {"KERNEL32.DLL", "USER32.DLL",   "GDI32.DLL", "OPENGL32.DLL",
                                        "GLU32.DLL",    "IMM32.DLL",    "MSVCRT.DLL", "ADVAPI32.DLL"};
  std::istringstream lines(headers);
  int imports = 0;
  for (std::string line; std::getline(lines, line);) {
    size_t at = line.find("DLL Name: ");
    if (at == std::string::npos) continue;
    // "DLL Name: " is 10 characters long. Names are put in capitals to match the set, so
    // KERNEL32.dll is looked up as KERNEL32.DLL.
    std::string name = line.substr(at + 10);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(system.count(name)) << "imports " << name;
    ++imports;
  }
  // Without this, a failed objdump would list no imports and the loop would have nothing to object
  // to.
  EXPECT_GE(imports, 4);
  EXPECT_NE(headers.find("Subsystem\t\t00000002"), std::string::npos);
  size_t major = headers.find("MajorSubsystemVersion\t");
  ASSERT_NE(major, std::string::npos);
  // The name and its tab take 22 characters; atoi reads the number that follows.
  EXPECT_GE(std::atoi(headers.c_str() + major + 22), 4);
}

}  // namespace

namespace {

// The setup program's whole round trip in the prefix: a silent install puts
// wisps.scr in the system folder, registers the uninstaller and makes Wisps
// the current screen saver; the installed saver runs; a silent uninstall
// leaves nothing behind.
class WineSetup : public Wine {
 protected:
  // The closing wineserver -w waits until the prefix's processes have ended, so what a command
  // started has finished before the caller looks at the result. It would also wait for a running
  // saver, so end that first.
  std::string wine(const std::string& arguments) {
    return capture("WINEPREFIX=" WISPS_WINE_PREFIX " WINEARCH=win32 WINEDEBUG=-all DISPLAY=" +
                   server.name + " wine " + arguments + " 2>/dev/null; WINEPREFIX=" WISPS_WINE_PREFIX
                   " wineserver -w");
  }
  std::string query(const std::string& key, const std::string& value) {
    return wine("reg query '" + key + "' /v '" + value + "'");
  }
  bool installed() { return access(WISPS_WINE_PREFIX "/drive_c/windows/system32/wisps.scr", F_OK) == 0; }
};

const char* const kUninstallKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Wisps";
const char* const kDesktopKey = "HKCU\\Control Panel\\Desktop";

TEST_F(WineSetup, InstallsRegistersRunsAndUninstallsWithoutTrace) {
  wine(std::string("'") + windowsPath(WISPS_SETUP) + "' /S");
  ASSERT_TRUE(installed()) << "no wisps.scr in the system folder";
  EXPECT_NE(query(kUninstallKey, "DisplayVersion").find(WISPS_VERSION), std::string::npos);
  EXPECT_NE(query(kUninstallKey, "DisplayName").find("Wisps"), std::string::npos);
  EXPECT_NE(query(kUninstallKey, "Publisher").find("Wisps developers"), std::string::npos);
  EXPECT_NE(query(kUninstallKey, "EstimatedSize").find("REG_DWORD"), std::string::npos);
  std::string current = query(kDesktopKey, "SCRNSAVE.EXE");
  EXPECT_NE(current.find("wisps.scr"), std::string::npos) << current;
  EXPECT_NE(query(kDesktopKey, "ScreenSaveActive").find("1"), std::string::npos);
  std::string licence = readFile(WISPS_WINE_PREFIX "/drive_c/Program Files/Wisps/LICENSE.txt");
  EXPECT_EQ(licence.rfind("MIT License", 0), 0u) << "no LICENSE.txt beside the uninstaller";

  start("C:\\windows\\system32\\wisps.scr", {"/s"});
  ASSERT_TRUE(showsSmoke(0.2));
  xdotool("key space");
  // The saver must be gone before the uninstaller runs, as wine() waits for the whole prefix.
  expectExit(0);

  wine("'C:\\Program Files\\Wisps\\uninstall.exe' /S");
  EXPECT_TRUE(eventually(10000, [&] { return !installed(); })) << "wisps.scr is still there";
  EXPECT_EQ(query(kUninstallKey, "DisplayName").find("Wisps"), std::string::npos);
  EXPECT_EQ(query(kDesktopKey, "SCRNSAVE.EXE").find("wisps.scr"), std::string::npos);
  EXPECT_NE(access(WISPS_WINE_PREFIX "/drive_c/Program Files/Wisps", F_OK), 0);
}

// A screen saver picked after Wisps is not Wisps's to reset.
TEST_F(WineSetup, UninstallKeepsAnotherCurrentScreenSaver) {
  wine(std::string("'") + windowsPath(WISPS_SETUP) + "' /S");
  ASSERT_TRUE(installed());
  wine(std::string("reg add '") + kDesktopKey + "' /v SCRNSAVE.EXE /d 'C:\\windows\\system32\\other.scr' /f");
  wine("'C:\\Program Files\\Wisps\\uninstall.exe' /S");
  EXPECT_TRUE(eventually(10000, [&] { return !installed(); }));
  EXPECT_NE(query(kDesktopKey, "SCRNSAVE.EXE").find("other.scr"), std::string::npos);
  // The prefix outlives the test, so the value set above is removed for the tests that follow.
  wine(std::string("reg delete '") + kDesktopKey + "' /v SCRNSAVE.EXE /f");
}

}  // namespace
