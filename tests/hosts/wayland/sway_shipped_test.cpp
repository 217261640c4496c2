// `wisps` on sway as its package ships it (/etc/sway/config: swaybg drawing
// sway's own picture, swaybar at the top): the wallpaper above swaybg and
// below windows, -s above the bar, and the README's sway lines as written.
#include <gtest/gtest.h>

#include "wayland_session.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <thread>
#include <unistd.h>

namespace {

const int kPictureTimeoutMs = 15000;
const int kExitTimeoutMs = 5000;
// Below swaybar, which the shipped config puts at the top.
const int kBelowBar = 40;
// swaybar's background in the shipped config.
const int kBarGrey = 0x32;

// The smoke's lit share on a 640x480 picture, rendered headless: the
// wallpaper's screenshot should show about as much, where swaybg's picture
// lights nearly all of it and a hidden wallpaper none.
double headlessBelowBar() { return headlessLitShare(WISPS_BINARY, 640, 480, kBelowBar); }

bool looksLikeSmoke(const ScreenColours& colours) {
  double expected = headlessBelowBar();
  return blueDominant(colours) && colours.lit > 0.3 * expected && colours.lit < 2.5 * expected;
}

bool swaybgRuns() {
  DIR* proc = opendir("/proc");
  bool found = false;
  while (proc && !found) {
    dirent* entry = readdir(proc);
    if (!entry) break;
    if (std::atoi(entry->d_name) <= 0) continue;
    found = readFile("/proc/" + std::string(entry->d_name) + "/comm") == "swaybg\n";
  }
  if (proc) closedir(proc);
  return found;
}

class ShippedSwayTest : public ::testing::Test {
 protected:
  explicit ShippedSwayTest(const ShippedSway& setup = ShippedSway{}) : session(setup) {}
  SwaySession session;
  ChildProcess wisps;

  void SetUp() override {
    ASSERT_TRUE(session.running()) << "sway did not start with its shipped config";
    ASSERT_GT(headlessBelowBar(), 0.02) << "no headless picture to compare with";
    // swaybg's picture is up before anything of ours.
    ASSERT_TRUE(eventually(5000, [&] { return swaybgRuns(); })) << "swaybg is not running";
    ScreenColours before;
    ASSERT_TRUE(eventually(5000, [&] {
      before = session.screenshotArea("HEADLESS-1", 0, kBelowBar, 640, 480 - kBelowBar);
      return before.lit > 0.9;
    })) << "sway's background is not drawn: lit " << before.lit;
  }

  void start(std::vector<std::string> args) {
    args.insert(args.begin(), WISPS_BINARY);
    std::vector<std::string> all = session.environment();
    all.push_back("DISPLAY=");
    ASSERT_TRUE(wisps.start(args, all));
  }

  // The output below the bar shows the smoke, not sway's picture.
  bool showsSmoke(ScreenColours* seen) {
    return eventually(kPictureTimeoutMs, [&] {
      *seen = session.screenshotArea("HEADLESS-1", 0, kBelowBar, 640, 480 - kBelowBar);
      return looksLikeSmoke(*seen);
    });
  }

  double barGreyShare() {
    std::string shot = session.screenshotFile("HEADLESS-1");
    return shot.empty() ? -1 : shareOfColour(shot, kBarGrey, kBarGrey, kBarGrey);
  }
};

TEST_F(ShippedSwayTest, TheWallpaperShowsAboveSwaybgAndUnderAWindow) {
  start({"--wallpaper"});
  ScreenColours seen;
  EXPECT_TRUE(showsSmoke(&seen)) << "lit " << seen.lit << " (headless " << headlessBelowBar()
                                 << "), rgb " << seen.red << " " << seen.green << " " << seen.blue
                                 << "; " << wisps.errors();
  std::printf("[ shipped ] wallpaper lit %.3f, headless %.3f\n", seen.lit, headlessBelowBar());
  // swaybar stays above it.
  double bar = barGreyShare();
  EXPECT_GT(bar, 0.02) << "the bar is hidden by the wallpaper";

  // A window maps over it: the helper's grey 64x64, all of it to be seen.
  PointerHelper other(session);
  ASSERT_TRUE(other.ready()) << other.helper.errors();
  other.send("window other");
  EXPECT_TRUE(eventually(3000, [&] {
    return shareOfColour(session.screenshotFile("HEADLESS-1"), 0x40, 0x40, 0x40) >=
           64.0 * 64 / (640 * 480);
  })) << "the window is not above the wallpaper";
  wisps.signal(SIGTERM);
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs));
  EXPECT_EQ(wisps.exitCode(), 0) << wisps.errors();
}

// The background layer is still there for desktops that need it. There
// it shares swaybg's layer, and which of the two shows is sway's choice:
// sway 1.7 keeps the older surface (swaybg's) on top, sways from 1.9 on
// (drawn through wlroots' scene graph, as 1.10) the newer (the wallpaper).
TEST_F(ShippedSwayTest, InTheBackgroundLayerSwaysOrderWithinALayerDecides) {
  int minor = session.minorVersion();
  ASSERT_GT(minor, 0) << "no version from sway";
  bool newerOnTop = minor >= 9;
  start({"--wallpaper", "--wallpaper-layer", "background"});
  ScreenColours seen;
  if (newerOnTop) {
    EXPECT_TRUE(showsSmoke(&seen)) << "sway 1." << minor << " shows swaybg's picture over the newer "
                                   << "wallpaper: lit " << seen.lit;
  } else {
    // The wallpaper is drawing (the bottom-layer test sees it do so) by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    seen = session.screenshotArea("HEADLESS-1", 0, kBelowBar, 640, 480 - kBelowBar);
    EXPECT_GT(seen.lit, 0.9) << "sway 1." << minor << " shows the newer wallpaper over swaybg";
  }
  EXPECT_FALSE(wisps.waitFor(0)) << wisps.errors();
  wisps.signal(SIGTERM);
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs));
  EXPECT_EQ(wisps.exitCode(), 0) << wisps.errors();
}

TEST_F(ShippedSwayTest, FullScreenCoversTheBar) {
  double bar = -1;
  ASSERT_TRUE(eventually(5000, [&] { return (bar = barGreyShare()) > 0.02; }))
      << "swaybar is not drawn: " << bar;
  start({"-s"});
  ScreenColours seen;
  ASSERT_TRUE(showsSmoke(&seen)) << wisps.errors();
  ScreenColours top = session.screenshotArea("HEADLESS-1", 0, 0, 640, kBelowBar);
  double greyLeft = barGreyShare();
  std::printf("[ shipped ] bar grey share %.4f before -s, %.4f with it; top strip lit %.3f\n",
              bar, greyLeft, top.lit);
  EXPECT_LT(greyLeft, 0.001) << "swaybar shows above the saver";
  // Nothing of the bar, in any of its colours, is left in its strip: the
  // bar alone lights more than half of it, smoke drifting up there far less.
  EXPECT_LT(top.lit, 0.3) << "the top strip is not the saver's";
  wisps.signal(SIGTERM);
  ASSERT_TRUE(wisps.waitFor(kExitTimeoutMs));
  EXPECT_EQ(wisps.exitCode(), 0) << wisps.errors();
}

// `exec wisps --wallpaper` in the config, and `swaymsg exec 'wisps
// --wallpaper'`, word for word, with wisps on sway's PATH: smoke above
// swaybg and the bar above the smoke, whichever of the wallpaper and the bar
// came first. swaybar shares the wallpaper's bottom layer, where sway 1.7
// keeps the older surface on top and sway 1.10 the newer; `swaymsg reload`
// starts swaybar and swaybg again, after the wallpaper.
TEST(ShippedSwayLines, TheReadmesSwayLinesPutTheWallpaperAboveSwaybgAndUnderTheBar) {
  std::string binary = wispsBinary();
  ASSERT_FALSE(binary.empty());
  std::string folder = binary.substr(0, binary.rfind('/'));
  ASSERT_EQ(binary.substr(folder.size()), "/wisps") << "the program is not named wisps";
  struct Way {
    const char* name;
    bool inConfig;
    bool reload;
  };
  for (const Way& way : {Way{"exec in the config", true, false}, Way{"swaymsg exec", false, false},
                         Way{"swaymsg exec, then the bar started again", false, true}}) {
    SCOPED_TRACE(way.name);
    ShippedSway setup{{}, folder};
    if (way.inConfig) setup.extraLines.push_back("exec wisps --wallpaper");
    SwaySession session(setup);
    ASSERT_TRUE(session.running()) << "sway did not start";
    auto barShare = [&] {
      std::string shot = session.screenshotFile("HEADLESS-1");
      return shot.empty() ? -1 : shareOfColour(shot, kBarGrey, kBarGrey, kBarGrey);
    };
    // The bar is up before the wallpaper comes, unless the config starts both.
    if (!way.inConfig) {
      ASSERT_TRUE(eventually(5000, [&] { return barShare() > 0.02; })) << "swaybar is not drawn";
      ASSERT_EQ(session.run("swaymsg exec 'wisps --wallpaper' >/dev/null"), 0);
    }
    ScreenColours seen;
    auto smoke = [&] {
      return eventually(kPictureTimeoutMs, [&] {
        seen = session.screenshotArea("HEADLESS-1", 0, kBelowBar, 640, 480 - kBelowBar);
        return looksLikeSmoke(seen);
      });
    };
    EXPECT_TRUE(smoke()) << "lit " << seen.lit << " (headless " << headlessBelowBar() << ")";
    if (way.reload) {
      ASSERT_EQ(session.run("swaymsg reload >/dev/null"), 0);
      EXPECT_TRUE(smoke()) << "after the reload: lit " << seen.lit;
    }
    // The bar's grey, a strip across the top: the wallpaper stays under it
    // (an eventual look, as the bar may still be drawing after the reload).
    double bar = -1;
    EXPECT_TRUE(eventually(3000, [&] { return (bar = barShare()) > 0.02; }))
        << "the bar is hidden by the wallpaper: grey share " << bar;
    std::printf("[ shipped ] %s: lit %.3f below the bar, bar grey share %.3f\n", way.name, seen.lit,
                bar);
    std::vector<pid_t> running = processesRunning(binary);
    EXPECT_GE(running.size(), 2u) << "a watcher and a drawing process";
    for (pid_t pid : running) ::kill(pid, SIGTERM);
    EXPECT_TRUE(eventually(kExitTimeoutMs, [&] { return processesRunning(binary).empty(); }))
        << "the wallpaper did not end on SIGTERM";
  }
}

}  // namespace
