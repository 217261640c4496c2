// The animated WebP of a headless run as a viewer gets it: every frame the
// saver drew (the --sequence frames of the same run), in the bytes libwebp's
// own animation encoder makes of those frames, a run that holds no more
// memory for many frames than for a few, and a file that stops before it
// outgrows what its format can say.
#include "platform/headless/webp_writer.h"
#include "pictures.h"
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>

#include "scratch_dir.h"
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs a shell command in the scratch folder; its stdout, or "" on failure.
std::string shell(const std::string& command) {
  std::string out = scratchDir() + "/out.txt";
  int raw = std::system(("cd " + scratchDir() + " && { " + command + "; } >" + out).c_str());
  return WIFEXITED(raw) && WEXITSTATUS(raw) == 0 ? slurp(out) : "";
}

struct Frames {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> rgb;  // top row first
};

bool readRgb(const std::string& path, Frames* frames) {
  PngPicture picture;
  if (!readPngFile(path, &picture)) return false;
  frames->width = picture.width;
  frames->height = picture.height;
  frames->rgb.push_back(std::move(picture.bytes));
  return true;
}

// What libwebp's animation encoder makes of these frames, each lasting a
// tick: lossless, looping forever over opaque black.
std::string libraryAnimation(const Frames& frames, int tickMs) {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  options.anim_params.loop_count = 0;
  options.anim_params.bgcolor = 0xff000000;
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(frames.width, frames.height, &options);
  if (!encoder) return "";
  bool added = true;
  int timestamp = 0;
  for (const std::vector<uint8_t>& rgb : frames.rgb) {
    WebPConfig config;
    WebPPicture picture;
    WebPConfigInit(&config);
    WebPPictureInit(&picture);
    config.lossless = 1;
    config.quality = 75;
    config.method = 4;
    picture.use_argb = 1;
    picture.width = frames.width;
    picture.height = frames.height;
    added = added && WebPPictureImportRGB(&picture, rgb.data(), frames.width * 3) &&
            WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += tickMs;
  }
  WebPData data;
  WebPDataInit(&data);
  std::string bytes;
  if (added && WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr) &&
      WebPAnimEncoderAssemble(encoder, &data))
    bytes.assign(reinterpret_cast<const char*>(data.bytes), data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return bytes;
}

// How many decoded frames differ from the tick they stand for; every tick
// must be shown, for as long as it lasted.
int framesShownWrong(const std::string& bytes, const Frames& frames, int tickMs) {
  WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) return -1;
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  int wrong = 0;
  size_t tick = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    uint8_t* rgba = nullptr;
    int endMs = 0;
    if (!WebPAnimDecoderGetNext(decoder, &rgba, &endMs)) return -1;
    // A still picture has no timing: it stands for every tick.
    size_t until = info.frame_count == 1 ? frames.rgb.size() : static_cast<size_t>(endMs / tickMs);
    for (; tick < until && tick < frames.rgb.size(); ++tick) {
      const std::vector<uint8_t>& want = frames.rgb[tick];
      for (size_t p = 0; p < want.size() / 3; ++p) {
        if (std::memcmp(&rgba[p * 4], &want[p * 3], 3) != 0 || rgba[p * 4 + 3] != 255) {
          ++wrong;
          break;
        }
      }
    }
  }
  WebPAnimDecoderDelete(decoder);
  return wrong + static_cast<int>(frames.rgb.size() - tick);
}

}  // namespace

TEST(WispsAnimation, ShowsEverySequenceFrameInTheBytesOfLibwebpsEncoder) {
  struct Case {
    const char* args;
    int frames, tickMs;
    const char* what;
  };
  const Case cases[] = {
      {"--size 160x90 --clock 1700000000.250 --pid 4242", 40, 20, "the saver's opening"},
      {"--size 333x77 --clock 1766000000.500 --pid 42", 12, 997, "odd sizes, long ticks"},
      {"--size 64x48 --clock 1700000000.250 --pid 4242", 2, 20, "one picture: a still"},
      // An unchanged frame lengthens the one before; past the 4.6 hours a
      // frame can last, a transparent pixel carries on.
      {"--size 1x1 --clock 0.000 --pid 3", 300, 60000, "frames longer than a frame can be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.args);
    ASSERT_EQ(shell("rm -rf seq a.webp && " + std::string(WISPS_BINARY) + " --headless " + c.args +
                    " --frames " + std::to_string(c.frames) + " --tick " + std::to_string(c.tickMs) +
                    " --sequence seq --webp a.webp --png /dev/null >/dev/null && echo ok"),
              "ok\n");
    Frames frames;
    for (int k = 1; k <= c.frames; ++k) {
      char name[64];
      std::snprintf(name, sizeof name, "/seq/frame_%05d.png", k);
      ASSERT_TRUE(readRgb(scratchDir() + name, &frames)) << name;
    }
    std::string bytes = slurp(scratchDir() + "/a.webp");
    EXPECT_EQ(framesShownWrong(bytes, frames, c.tickMs), 0);
    std::string library = libraryAnimation(frames, c.tickMs);
    ASSERT_FALSE(library.empty());
    EXPECT_EQ(bytes.size(), library.size());
    EXPECT_TRUE(bytes == library) << "the bytes differ from libwebp's animation encoder";
  }
}

// The memory a run holds at its very end (waiting for a FIFO's reader to
// take --png), for a short and a three times longer animation: frames held
// until then would show as memory growing with the file.
TEST(WispsAnimation, ALongerAnimationHoldsNoMoreMemory) {
  const char* script =
      "held() {\n"
      "  rm -f f a.webp; mkfifo f\n"
      // Freed memory is used again at once, also under AddressSanitizer.
      "  ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0\" \"$W\" --headless"
      " --size 320x180 --clock 1700000000.250 --pid 4242 --tick 250 --frames $1 --webp a.webp --png f"
      " >/dev/null & pid=$!\n"
      "  i=0; while kill -0 $pid 2>/dev/null && ! grep -q wait_for_partner /proc/$pid/wchan 2>/dev/null"
      " && [ $i -lt 6000 ]; do sleep 0.05; i=$((i+1)); done\n"
      "  held=$(awk '/^RssAnon/ {print $2 * 1024}' /proc/$pid/status)\n"
      "  cat f >/dev/null; wait $pid || return 1\n"
      "  echo \"$held $(stat -c %s a.webp)\"\n"
      "}\n"
      "held 40 && held 120\n";
  {
    std::ofstream file(scratchDir() + "/held.sh");
    file << script;
  }
  std::istringstream out(shell(std::string("W=") + WISPS_BINARY + " sh held.sh"));
  double shortHeld = 0, shortFile = 0, longHeld = 0, longFile = 0;
  ASSERT_TRUE(out >> shortHeld >> shortFile >> longHeld >> longFile) << out.str();
  double grownFile = longFile - shortFile;
  ASSERT_GT(grownFile, 4e6) << "the longer run must make a much larger file";
  EXPECT_LT(longHeld - shortHeld, grownFile / 4)
      << "held " << shortHeld / 1e6 << " MB for " << shortFile / 1e6 << " MB of animation, "
      << longHeld / 1e6 << " MB for " << longFile / 1e6 << " MB";
}

// The RIFF header gives the file's size in 32 bits: a frame that would take
// it past 4 GiB is refused, with nothing of it written.
TEST(WebpStream, StopsBeforeTheFileOutgrowsItsFormat) {
  std::string path = scratchDir() + "/big.webp";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  WebpAnimation animation;
  int error = 0;
  ASSERT_TRUE(beginWebp(&animation, fd, 8, 8, &error));
  std::vector<uint8_t> rgba(8 * 8 * 4, 40);
  ASSERT_EQ(addWebpFrame(&animation, rgba.data(), 20, &error), WebpEnd::Done);
  rgba[0] = 200;  // a change: a frame of its own
  animation.size = 0xffffffffull - 40;  // as if 4 GiB of frames were written
  struct stat before, after;
  ASSERT_EQ(fstat(fd, &before), 0);
  EXPECT_EQ(addWebpFrame(&animation, rgba.data(), 20, &error), WebpEnd::TooLarge);
  ASSERT_EQ(fstat(fd, &after), 0);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(animation.frames, 1);
  endWebp(&animation);
  close(fd);
}
