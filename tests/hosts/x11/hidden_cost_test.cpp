// What the X11 saver costs while nothing can see it, measured as the CPU
// time of its process over 5 s (all its threads): unmapped, covered by
// another window, and a -window-id window unmapped by its owner must cost
// at most 2 % of the time it takes while seen; the first frame after it is
// seen again comes within 100 ms; the close rules work while it is hidden.
#include "x11_host_fixture.h"
#include "power_bus.h"
#include "process_cpu.h"

#include <csignal>

namespace {

const int kMeasureMs = 5000;
const double kMostHiddenShare = 0.02;
const int kMostFirstFrameMs = 100;

class HiddenCost : public X11HostOn<1280, 720> {
 protected:
  // The middle of the window, where the smoke is: small enough to read
  // every few milliseconds.
  bool smokeShown(Window window, int width, int height) {
    ScreenColours middle =
        readScreenArea(server.display, window, width / 2 - 80, height / 2 - 60, 160, 120);
    return blueDominant(middle);
  }

  double cpuOver(int milliseconds) {
    double before = processCpuSeconds(wisps.pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return processCpuSeconds(wisps.pid) - before;
  }

  // Milliseconds from `show` (which makes the window seen again, its
  // picture cleared to black by the server) to smoke on the screen.
  int msToFirstFrame(Window window, int width, int height, const std::function<void()>& show) {
    show();
    XSync(server.display, False);
    auto shown = std::chrono::steady_clock::now();
    while (!smokeShown(window, width, height)) {
      auto waited = std::chrono::steady_clock::now() - shown;
      if (waited > std::chrono::seconds(5) || wisps.waitFor(0)) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - shown)
                                .count());
  }

  // Hidden by `hide`, seen again by `show`: the costs and the wait, said
  // for the record and checked against the goals.
  void measureHiding(const char* what, Window window, int width, int height,
                     const std::function<void()>& hide, const std::function<void()>& show) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(eventually(kPictureTimeoutMs, [&] { return smokeShown(window, width, height); }))
        << wisps.errors();
    double visible = cpuOver(kMeasureMs);
    hide();
    XSync(server.display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a frame under way ends
    double hidden = cpuOver(kMeasureMs);
    int firstFrameMs = msToFirstFrame(window, width, height, show);
    std::printf("%s: visible %.3f s of CPU per 5 s, hidden %.3f s (%.2f %%), first frame %d ms\n",
                what, visible, hidden, 100.0 * hidden / visible, firstFrameMs);
    RecordProperty(std::string(what) + " visible", std::to_string(visible));
    RecordProperty(std::string(what) + " hidden", std::to_string(hidden));
    ASSERT_GT(visible, 0.05) << "the saver was not drawing while seen";
    EXPECT_LE(hidden, kMostHiddenShare * visible) << "hidden, it costs more than 2 %";
    EXPECT_GE(firstFrameMs, 0) << "nothing drawn once seen again";
    EXPECT_LE(firstFrameMs, kMostFirstFrameMs) << "the first frame came late";
  }

  // A window over the whole screen, on top of everything.
  Window makeCover() {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(server.display, DefaultScreen(server.display));
    Window cover = XCreateWindow(server.display, DefaultRootWindow(server.display), 0, 0, 1280,
                                 720, 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel, &attributes);
    return cover;
  }

  void xdotool(const std::string& arguments) {
    ASSERT_EQ(runWithDisplay(server, "xdotool " + arguments), 0) << "xdotool " << arguments;
    XSync(server.display, False);
  }

  void endWithSigterm() {
    wisps.signal(SIGTERM);
    ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs)) << "wisps did not end";
    EXPECT_EQ(wisps.exitCode(), 0) << wisps.errors();
    EXPECT_EQ(wisps.errors(), "");
  }
};

TEST_F(HiddenCost, AnUnmappedWindowDrawsNothing) {
  start({});
  Window window = awaitWindow("Wisps");
  ASSERT_NE(window, 0u) << wisps.errors();
  measureHiding(
      "window unmapped", window, 1280, 720, [&] { xdotool("windowunmap --sync " + hex(window)); },
      [&] { XMapWindow(server.display, window); });
  endWithSigterm();
}

TEST_F(HiddenCost, ACoveredWindowDrawsNothing) {
  start({});
  Window window = awaitWindow("Wisps");
  ASSERT_NE(window, 0u) << wisps.errors();
  Window cover = makeCover();
  measureHiding(
      "window covered", window, 1280, 720, [&] { XMapRaised(server.display, cover); },
      [&] { XUnmapWindow(server.display, cover); });
  endWithSigterm();
}

TEST_F(HiddenCost, AForeignWindowUnmappedByItsOwnerDrawsNothing) {
  Window target = makeTestWindow(server.display, 1280, 720);
  start({"-window-id", hex(target)});
  measureHiding(
      "-window-id unmapped", target, 1280, 720,
      [&] { XUnmapWindow(server.display, target); }, [&] { XMapWindow(server.display, target); });
  endWithSigterm();
}

// The power rules on X11 too: half rate on battery, paused at a low
// charge, drawing again at once on mains (UPower stood in for on a private
// system bus).
TEST_F(HiddenCost, TheWindowFollowsThePowerRules) {
  const unsigned kDischarging = 2, kNoWarning = 1, kLowWarning = 3;
  PowerBus bus;
  ASSERT_TRUE(bus.running()) << "no private system bus";
  ASSERT_TRUE(bus.startUPower());
  ASSERT_TRUE(bus.setDisplayDevice(true, kDischarging, 60, kNoWarning));
  start({}, {bus.environment()});
  Window window = awaitWindow("Wisps");
  ASSERT_NE(window, 0u) << wisps.errors();
  ASSERT_TRUE(eventually(kPictureTimeoutMs, [&] { return smokeShown(window, 1280, 720); }));
  auto after = [&](bool set) {
    EXPECT_TRUE(set);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return cpuOver(3000);
  };
  double mains = cpuOver(3000);
  double battery = after(bus.setOnBattery(true));
  double low = after(bus.setDisplayDevice(true, kDischarging, 5, kLowWarning));
  double again = after(bus.setOnBattery(false));
  std::printf("X11 window, CPU per 3 s: mains %.3f s, battery %.3f s (%.2f), low charge %.3f s "
              "(%.2f %%), mains again %.3f s\n",
              mains, battery, battery / mains, low, 100 * low / mains, again);
  ASSERT_GT(mains, 0.05) << "the saver was not drawing on mains";
  EXPECT_GT(battery, 0.3 * mains) << "on battery it paused, not halved";
  EXPECT_LT(battery, 0.75 * mains) << "on battery it kept its rate";
  EXPECT_LE(low, kMostHiddenShare * mains) << "at a low charge it drew on";
  EXPECT_GT(again, 0.75 * mains) << "on mains again it did not draw at its rate";
  endWithSigterm();
}

// Full screen under a window put over it draws nothing, and a key still
// ends it, as one waking a monitor that is off expects.
TEST_F(HiddenCost, HiddenFullScreenStillEndsOnAKey) {
  start({"-s"});
  Window window = awaitWindow("Screen Saver");
  ASSERT_NE(window, 0u) << wisps.errors();
  ASSERT_TRUE(eventually(kPictureTimeoutMs, [&] { return smokeShown(window, 1280, 720); }));
  XMapRaised(server.display, makeCover());
  XSync(server.display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  double hiddenCpu = cpuOver(1000);
  std::printf("full screen covered: %.3f s of CPU in 1 s\n", hiddenCpu);
  EXPECT_LT(hiddenCpu, 0.02) << "covered full screen still draws";
  xdotool("key space");
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs)) << "a key did not end the hidden saver";
  EXPECT_EQ(wisps.exitCode(), 0) << wisps.errors();
}

}  // namespace
