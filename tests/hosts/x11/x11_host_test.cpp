// `wisps` on a real X server (a private Xvfb each): the window, full screen,
// preview and foreign-window modes, their close rules, signals, and refusals;
// and the hosts' shared contract (host_contract.h) on one.
#include "x11_host_fixture.h"
#include "../host_contract.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// The contract's adapter: xdotool's keys, buttons and pointer, the close
// request a window manager sends, and the saver's window on the one screen.
class X11Contract : public X11Host {
 protected:
  static const int kKeyAttempts = 1;  // the X server's keyboard is always there

  std::vector<std::vector<std::string>> fullScreenModes() { return {{"-s"}}; }
  bool showsSmoke() { return X11Host::showsSmoke(root()); }

  void checkWindow() {
    Window window = awaitWindow("Wisps");
    ASSERT_NE(window, 0u) << wisps.errors();
    XWindowAttributes attributes = geometry(window);
    EXPECT_EQ(attributes.width, 1280);
    EXPECT_EQ(attributes.height, 720);
  }

  bool run(const std::string& arguments) {
    bool done = runWithDisplay(server, "xdotool " + arguments) == 0;
    XSync(server.display, False);
    return done;
  }
  bool type(ContractKey key) {
    const char* names[] = {"Escape", "q", "space", "x"};
    return run(std::string("key ") + names[static_cast<int>(key)]);
  }
  bool click() { return run("click 1"); }
  bool move(int dx, int dy) {
    return run("mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy));
  }
  void placePointer() { run("mousemove 100 100"); }
  void pointerOnTheSaver() {}  // the saver asks where the pointer is as it starts

  std::string closeRequest() {
    Window window = awaitWindow("Wisps");
    if (window == 0) return "no window to close: " + wisps.errors();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(server.display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(server.display, "WM_DELETE_WINDOW", False));
    XSendEvent(server.display, window, False, NoEventMask, &event);
    XSync(server.display, False);
    return "";
  }

  bool saverShown() {
    return !windowsNamed(server.display, "Screen Saver").empty() ||
           !windowsNamed(server.display, "Wisps").empty();
  }
  bool nothingLeft() { return !saverShown(); }
  bool covered() {
    return eventually(kPictureTimeoutMs, [&] { return saverShown() || wisps.waitFor(0); }) &&
           showsSmoke();
  }
  // The pointer, and a client that resets the screen saver as a video player does.
  bool keepBusy(int i) {
    return runWithDisplay(server, i % 2 ? "xset s reset" : "xdotool mousemove_relative 1 0") == 0;
  }
  std::string complaints() { return wisps.errors(); }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(X11, HostContract, X11Contract);

namespace {

// The saver is made again at the new size once the size holds: the smoke
// is centred in the window, not in the lower-left part of the old size.
TEST_F(X11Host, ResizedWindowsAreDrawnWholeSoonAfter) {
  start({});
  Window own = awaitWindow("Wisps");
  ASSERT_NE(own, 0u) << wisps.errors();
  ASSERT_TRUE(showsSmoke(root()));
  xdotool("windowsize " + hex(own) + " 200 150");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Within a second here; slower machines and sanitized builds get more.
  EXPECT_TRUE(eventually(2500, [&] { return blueDominant(readScreen(server.display, own)); }))
      << "the old size's smoke is far outside a 200x150 window";
  wisps.signal(SIGTERM);
  expectCleanExit();

  Window foreign = makeTestWindow(server.display, 160, 120);
  wisps = ChildProcess();
  start({"-window-id", hex(foreign)});
  ASSERT_TRUE(showsSmoke(foreign)) << wisps.errors();
  xdotool("windowsize " + hex(foreign) + " 300 220");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(eventually(2500, [&] {
    ScreenColours strip = readScreenArea(server.display, foreign, 160, 0, 140, 220);
    return blueDominant(strip) && strip.lit > 0.02;
  })) << "nothing drawn beyond the old width";
  wisps.signal(SIGTERM);
  expectCleanExit();
  EXPECT_EQ(wisps.errors(), "");
}

// An X server that stops answering (stopped here, as a hung one is) cannot
// keep a stopped saver: within about a second of the signal it has ended,
// with the status of a stop, though it was blocked on the server.
TEST_F(X11Host, AStopEndsTheSaverWithinASecondEvenWhenTheServerIsStalled) {
  for (const std::vector<std::string>& mode : {std::vector<std::string>{"-root"}, {}}) {
    SCOPED_TRACE(mode.empty() ? "window" : mode[0]);
    ChildProcess finished = std::move(wisps);
    wisps = ChildProcess();
    start(mode);
    ASSERT_TRUE(showsSmoke(root())) << wisps.errors();
    StalledProcess stalled(server.pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // until the saver waits on it
    wisps.signal(SIGTERM);
    EXPECT_TRUE(wisps.waitFor(3000)) << "still waiting for the stalled server";
    EXPECT_EQ(wisps.exitCode(), 0) << wisps.errors();
  }
}

TEST_F(X11Host, FullScreenCoversTheRootWithSmoke) {
  start({"-s"});
  Window window = awaitWindow("Screen Saver");
  ASSERT_NE(window, 0u) << wisps.errors();
  XWindowAttributes attributes = geometry(window);
  EXPECT_EQ(attributes.x, 0);
  EXPECT_EQ(attributes.y, 0);
  EXPECT_EQ(attributes.width, 320);
  EXPECT_EQ(attributes.height, 240);
  EXPECT_TRUE(attributes.override_redirect);
  // The smoke fills in over the first seconds.
  ScreenColours colours;
  EXPECT_TRUE(eventually(kPictureTimeoutMs, [&] {
    colours = readScreen(server.display, root());
    return blueDominant(colours) && colours.lit > 0.2;
  })) << "lit " << colours.lit << ", rgb " << colours.red << " " << colours.green << " " << colours.blue;
  wisps.signal(SIGTERM);
  expectCleanExit();
}

TEST_F(X11Host, FullScreenClosesWhenItLosesTheFocus) {
  Window other = makeTestWindow(server.display, 40, 40);
  start({"-s"});
  ASSERT_NE(awaitWindow("Screen Saver"), 0u) << wisps.errors();
  ASSERT_TRUE(showsSmoke(root()));
  expectStillRunning(200);
  XSetInputFocus(server.display, other, RevertToParent, CurrentTime);
  XSync(server.display, False);
  expectCleanExit();
}

TEST_F(X11Host, FullScreenWaitsBrieflyForGrabsAnotherClientHolds) {
  Window holder = makeTestWindow(server.display, 20, 20);
  ASSERT_EQ(XGrabKeyboard(server.display, holder, True, GrabModeAsync, GrabModeAsync, CurrentTime),
            GrabSuccess);
  XSync(server.display, False);
  start({"-s"});
  ASSERT_NE(awaitWindow("Screen Saver"), 0u) << wisps.errors();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  XUngrabKeyboard(server.display, CurrentTime);
  XSync(server.display, False);
  ASSERT_TRUE(showsSmoke(root()));
  // Only a saver holding the keyboard hears this key.
  xdotool("key space");
  expectCleanExit();
  EXPECT_EQ(wisps.errors(), "");
}

TEST_F(X11Host, PreviewFillsItsParentAndEndsWithIt) {
  Window parent = makeTestWindow(server.display, 200, 150);
  start({"-p", std::to_string(parent)});
  ASSERT_TRUE(showsSmoke(parent)) << wisps.errors();
  Window rootReturn, parentReturn, *children = nullptr;
  unsigned int count = 0;
  XQueryTree(server.display, parent, &rootReturn, &parentReturn, &children, &count);
  ASSERT_EQ(count, 1u);
  XWindowAttributes child;
  XGetWindowAttributes(server.display, children[0], &child);
  XFree(children);
  EXPECT_EQ(child.width, 200);
  EXPECT_EQ(child.height, 150);
  xdotool("mousemove 10 10 click 1 key space");
  expectStillRunning(300);  // input is no reason for a preview to end
  XDestroyWindow(server.display, parent);
  XSync(server.display, False);
  expectCleanExit();
  EXPECT_EQ(wisps.errors(), "");
}

TEST_F(X11Host, DrawsIntoAForeignWindowAndEndsWhenItIsDestroyed) {
  // -window-id, xscreensaver's variable, and the settings preview's pair.
  const std::vector<std::vector<std::string>> ways = {
      {"-window-id", "ID"}, {"-root"}, {"--root", "--window-id", "ID"}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way[0]);
    Window target = makeTestWindow(server.display, 160, 120);
    std::vector<std::string> args = way;
    for (std::string& arg : args)
      if (arg == "ID") arg = hex(target);
    wisps = ChildProcess();
    start(args, {"XSCREENSAVER_WINDOW=" + std::to_string(target)});
    ASSERT_TRUE(showsSmoke(target)) << wisps.errors();
    xdotool("key q");
    expectStillRunning(200);
    XDestroyWindow(server.display, target);
    XSync(server.display, False);
    expectCleanExit();
    EXPECT_EQ(wisps.errors(), "");
  }
}

// xscreensaver's settings preview makes its window with a visual that has
// no depth buffer; the saver needs none.
TEST_F(X11Host, DrawsIntoAForeignWindowWhoseVisualHasNoDepthBuffer) {
  // GLX is asked on a connection of its own that stays open: closing it
  // would unload Mesa's driver and strand its allocations, read as leaks.
  static Display* glxQueries = nullptr;
  glxQueries = XOpenDisplay(server.name.c_str());
  ASSERT_NE(glxQueries, nullptr);
  int wanted[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                  GLX_DEPTH_SIZE, 0, None};
  XVisualInfo* info = glXChooseVisual(glxQueries, DefaultScreen(glxQueries), wanted);
  ASSERT_NE(info, nullptr);
  int depthBits = -1;
  glXGetConfig(glxQueries, info, GLX_DEPTH_SIZE, &depthBits);
  ASSERT_EQ(depthBits, 0) << "Xvfb offers no visual without a depth buffer";
  XSetWindowAttributes attributes{};
  attributes.colormap = XCreateColormap(server.display, root(), info->visual, AllocNone);
  attributes.border_pixel = 0;
  Window target = XCreateWindow(server.display, root(), 0, 0, 160, 120, 0, info->depth, InputOutput,
                                info->visual, CWColormap | CWBorderPixel, &attributes);
  XFree(info);
  XMapWindow(server.display, target);
  XSync(server.display, False);
  start({"-window-id", std::to_string(target)});
  EXPECT_TRUE(showsSmoke(target)) << wisps.errors();
  wisps.signal(SIGTERM);
  expectCleanExit();
  EXPECT_EQ(wisps.errors(), "");
}

TEST_F(X11Host, RootWithoutXscreensaverDrawsOnTheRoot) {
  start({"-root"});
  EXPECT_TRUE(showsSmoke(root())) << wisps.errors();
  wisps.signal(SIGTERM);
  expectCleanExit();
}

TEST_F(X11Host, WindowIdsThatNameNoWindowExitTwoWithAMessage) {
  const std::vector<std::vector<std::string>> cases = {
      {"-p", "12345"}, {"-window-id", "0x7ffff0"}, {"-root"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    wisps = ChildProcess();
    start(args, {"XSCREENSAVER_WINDOW=0x7ffff1"});
    ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs));
    EXPECT_EQ(wisps.exitCode(), 2);
    EXPECT_NE(wisps.errors().find("no such window"), std::string::npos) << wisps.errors();
  }
  wisps = ChildProcess();
  start({"-root"}, {"XSCREENSAVER_WINDOW=nonsense"});
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs));
  EXPECT_EQ(wisps.exitCode(), 2);
  EXPECT_NE(wisps.errors().find("XSCREENSAVER_WINDOW"), std::string::npos) << wisps.errors();
}

TEST_F(X11Host, AnXErrorEndsTheSaverWithAMessage) {
  // No picture can be drawn into an input-only window: GLX refuses it.
  Window inputOnly = XCreateWindow(server.display, root(), 0, 0, 50, 50, 0, 0, InputOnly,
                                   CopyFromParent, 0, nullptr);
  XMapWindow(server.display, inputOnly);
  XSync(server.display, False);
  start({"-window-id", hex(inputOnly)});
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs));
  EXPECT_EQ(wisps.exitCode(), 1);
  EXPECT_NE(wisps.errors().find("wisps: "), std::string::npos) << wisps.errors();
  // Nor can a preview be made inside one; that is said at once.
  wisps = ChildProcess();
  start({"-p", hex(inputOnly)});
  ASSERT_TRUE(wisps.waitFor(1500)) << "a preview in an input-only window is refused promptly";
  EXPECT_EQ(wisps.exitCode(), 1);
  EXPECT_EQ(wisps.errors(), "wisps: window " + hex(inputOnly) +
                                " is input-only: nothing can be drawn inside it\n");
}

TEST_F(X11Host, ALostDisplayEndsTheSaverWithAMessage) {
  start({});
  ASSERT_NE(awaitWindow("Wisps"), 0u) << wisps.errors();
  ASSERT_TRUE(showsSmoke(root()));
  XCloseDisplay(server.display);
  server.display = nullptr;
  kill(server.pid, SIGKILL);
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs));
  EXPECT_EQ(wisps.exitCode(), 1) << wisps.errors();
  EXPECT_NE(wisps.errors().find("lost the connection to the X display"), std::string::npos)
      << wisps.errors();
}

TEST(X11HostWithoutDisplay, SaysSoAndSuggestsHeadless) {
  for (const char* display : {"", ":4097"}) {
    SCOPED_TRACE(display);
    ChildProcess wisps;
    ASSERT_TRUE(wisps.start({WISPS_BINARY, "-s"}, {std::string("DISPLAY=") + display}));
    ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs));
    EXPECT_EQ(wisps.exitCode(), 1);
    std::string errors = wisps.errors();
    EXPECT_NE(errors.find("--headless"), std::string::npos) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
  }
}

}  // namespace
