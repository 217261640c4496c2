// The `wisps` program and preset_frames run as a user runs them: PNG output,
// reproducibility, bad arguments, and every preset's colours.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the built programs through the shell and judges them by exit status, printed text and the
// files they leave. run starts a command inside a shared scratch directory and returns a Result;
// readPng then decodes a picture, which meanColour or dominanceOf reduces to a few numbers. The
// tests compare those numbers with loose thresholds, and compare whole files only where the bytes
// must match.
struct Result {
  int status;
  std::string out, err;
};

// One scratch directory per test process, removed when the process ends.
struct ScratchDir {
  std::string path;
  ScratchDir() {
    char pattern[] = "/tmp/wisps-host-test-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // string literal.
    path = mkdtemp(pattern);
  }
  ~ScratchDir() {
    if (std::system(("rm -rf '" + path + "'").c_str()) != 0) std::perror("rm");
  }
};

// The directory is made on the first call and shared by all tests in the process, so each test
// uses file names of its own.
std::string scratchDir() {
  static ScratchDir dir;
  return dir.path;
}

// A file that cannot be opened reads as an empty string, the same as an empty file, so two missing
// files would compare equal.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The command runs from the scratch directory, so relative file names land there. Each run
// overwrites out.txt and err.txt, which is why their text is copied into the Result at once.
Result run(const std::string& arguments) {
  std::string out = scratchDir() + "/out.txt", err = scratchDir() + "/err.txt";
  std::string command = "cd " + scratchDir() + " && " + arguments + " >" + out + " 2>" + err;
  int raw = std::system(command.c_str());
  // A shell that did not exit normally gives -1, which matches none of the statuses the tests
  // expect.
  return Result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

// run changes directory before starting the program, so a relative path in WISPS_BINARY would be
// looked up in the scratch directory.
std::string wisps(const std::string& args) { return std::string(WISPS_BINARY) + " " + args; }

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// An image whose header cannot be read comes back as 0x0 with no pixels.
Image readPng(const std::string& path) {
  Image image;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
  // The format must be chosen before PNG_IMAGE_SIZE is used, because the size depends on it:
  // 160x90 at three bytes a pixel is 43200 bytes.
  png.format = PNG_FORMAT_RGB;
  image.width = png.width;
  image.height = png.height;
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr);
  return image;
}

struct Colour {
  double red, green, blue, lit;
};

// The channels are means on the 0..255 scale, while lit is the fraction of pixels whose brightest
// channel is above 24. An empty image gives 0 / 0, and the resulting NaN fails every EXPECT_GT.
Colour meanColour(const Image& image) {
  Colour c{0, 0, 0, 0};
  size_t n = image.rgb.size() / 3;
  for (size_t i = 0; i < image.rgb.size(); i += 3) {
    c.red += image.rgb[i], c.green += image.rgb[i + 1], c.blue += image.rgb[i + 2];
    c.lit += std::max({image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]}) > 24;
  }
  c.red /= n, c.green /= n, c.blue /= n, c.lit /= n;
  return c;
}

// Fixing the clock and process id along with the size makes a run repeatable.
const char* kFixed = "--size 160x90 --clock 1700000000.250 --pid 4242";

}  // namespace

TEST(WispsHeadless, WritesThePictureAndSaysSo) {
  Result r = run(wisps(std::string("--headless ") + kFixed + " --frames 100 --png one.png"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "wrote one.png (160x90): 100 frames, 2.00 s of saver time\n");
  Image image = readPng(scratchDir() + "/one.png");
  EXPECT_EQ(image.width, 160);
  EXPECT_EQ(image.height, 90);
  Colour c = meanColour(image);
  // Of the 14400 pixels, more than 72 must be lit.
  EXPECT_GT(c.lit, 0.005);
  EXPECT_GT(c.blue, c.red);
}

TEST(WispsHeadless, SameArgumentsGiveByteIdenticalFiles) {
  std::string args = std::string("--headless ") + kFixed + " --frames 60 --tick 25";
  ASSERT_EQ(run(wisps(args + " --png a.png")).status, 0);
  ASSERT_EQ(run(wisps(args + " --png b.png")).status, 0);
  // The options are written out here because kFixed already carries process id 4242; only the id
  // differs from the first two runs.
  ASSERT_EQ(run(wisps("--headless --size 160x90 --clock 1700000000.250 --pid 4243 --frames 60 "
                      "--tick 25 --png c.png")).status, 0);
  std::string a = slurp(scratchDir() + "/a.png");
  // Without this check, two missing files would pass as identical.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, slurp(scratchDir() + "/b.png"));
  EXPECT_NE(a, slurp(scratchDir() + "/c.png")) << "another process id, another picture";
}

TEST(WispsHeadless, SequenceWritesEveryFrame) {
  Result r = run(wisps(std::string("--headless ") + kFixed + " --frames 5 --sequence seq --png s.png"));
  ASSERT_EQ(r.status, 0) << r.err;
  for (int k = 1; k <= 5; ++k) {
    char name[64];
    std::snprintf(name, sizeof name, "/seq/frame_%05d.png", k);
    EXPECT_TRUE(exists(scratchDir() + name)) << name;
  }
  // Frames are numbered from 1, so the last of five is frame_00005 and must match the --png
  // picture byte for byte.
  EXPECT_EQ(slurp(scratchDir() + "/seq/frame_00005.png"), slurp(scratchDir() + "/s.png"));
  EXPECT_FALSE(exists(scratchDir() + "/seq/frame_00006.png"));
}

TEST(WispsHeadless, BadArgumentsExit2WithOneLineAndNoFile) {
  const char* cases[] = {
      "--headless --size 0x10",       "--headless --size 10",        "--headless --size 99999x10",
      "--headless --size -5x10",      "--headless --frames 0",       "--headless --frames -3",
      "--headless --frames 10000001", "--headless --tick 0",         "--headless --tick abc",
      "--headless --clock 12.3456",   "--headless --clock 99999999999", "--headless --pid x",
      "--headless --bogus",           "--headless --png",            "--frobnicate",
      "--headless --png /nonexistent-dir/x.png", "--headless --sequence /proc/forbidden",
  };
  for (const char* args : cases) {
    SCOPED_TRACE(args);
    // The other cases get a valid output name, so a missing bad.png shows that nothing was
    // written. Cases with --png are left alone; for the bare one, an appended option would hide
    // the missing value.
    bool namesItsOwnFile = std::string(args).find("--png") != std::string::npos;
    Result r = run(wisps(args) + (namesItsOwnFile ? "" : " --png bad.png"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    ASSERT_FALSE(r.err.empty());
    // The first newline must also be the last character, which allows exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_EQ(r.err.rfind("wisps: ", 0), 0u);
  }
  EXPECT_FALSE(exists(scratchDir() + "/bad.png"));
  // grep -c prints 0 but exits with 1 when nothing matches, so only the output is compared.
  EXPECT_EQ(run("ls " + scratchDir() + " | grep -c partial").out, "0\n");
}

TEST(WispsCommandLine, HelpVersionAndConfigure) {
  Result help = run(wisps("--help"));
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--headless", "--size", "--frames", "--tick", "--clock", "--pid",
                             "--png", "--sequence"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  EXPECT_EQ(run(wisps("--version")).status, 0);
  Result configure = run(wisps("/c"));
  EXPECT_EQ(configure.status, 0);
  EXPECT_EQ(configure.out, "Wisps has no settings to configure.\n");
}

// Lit pixels counted by the channel that dominates them.
struct Dominance {
  double lit, red, green, blue;  // red..blue as fractions of the lit pixels
  // Adds three comparisons, giving 0 to 3. Shares of 0.6, 0.3 and 0.1 give 3 above 0.05 but 2
  // above 0.2.
  int huesAbove(double share) const { return (red > share) + (green > share) + (blue > share); }
};

// Here lit is a count of pixels, unlike the fraction in Colour.
Dominance dominanceOf(const Image& image) {
  double counts[3] = {0, 0, 0}, lit = 0;
  for (size_t i = 0; i < image.rgb.size(); i += 3) {
    const uint8_t* p = &image.rgb[i];
    uint8_t top = std::max({p[0], p[1], p[2]});
    if (top <= 24) continue;
    lit += 1;
    // Ties go to red, then green: (50, 50, 10) counts as red, and so does any lit grey.
    counts[p[0] == top ? 0 : p[1] == top ? 1 : 2] += 1;
  }
  // With no lit pixel the divisor becomes 1 and all shares are 0, so a black or unreadable picture
  // fails every preset's check.
  double n = lit > 0 ? lit : 1;
  return Dominance{lit, counts[0] / n, counts[1] / n, counts[2] / n};
}

TEST(PresetFrames, EveryPresetShowsTheColoursOfItsMode) {
  struct Case {
    const char* preset;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    bool (*looksRight)(const Dominance&);
    const char* what;
  };
  const Case cases[] = {
      {"water", [](const Dominance& d) { return d.blue > 0.9; }, "blue"},
      {"rgb", [](const Dominance& d) { return d.huesAbove(0.02) == 3; }, "red, green and blue"},
      {"psychedelic", [](const Dominance& d) { return d.huesAbove(0.05) >= 2; }, "cycling hues"},
      {"binary", [](const Dominance& d) { return d.huesAbove(0.05) >= 2; }, "cycling hues"},
      {"classic", [](const Dominance& d) { return d.huesAbove(0.05) >= 2; }, "cycling hues"},
      {"fire", [](const Dominance& d) { return d.lit > 100; }, "a slowly turning hue"},
      {"insane", [](const Dominance& d) { return d.lit > 10; }, "some smoke"},
      {"random", [](const Dominance& d) { return d.lit > 10; }, "some smoke"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    std::string png = std::string(c.preset) + ".png";
    Result r = run(std::string(PRESET_FRAMES_BINARY) + " " + c.preset + " " + kFixed +
                   " --frames 200 --png " + png);
    ASSERT_EQ(r.status, 0) << r.err;
    Dominance d = dominanceOf(readPng(scratchDir() + "/" + png));
    EXPECT_TRUE(c.looksRight(d)) << "expected " << c.what << "; lit " << d.lit << ", red "
                                 << d.red << ", green " << d.green << ", blue " << d.blue;
  }
}
