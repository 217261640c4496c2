// The `wisps` program and preset_frames run as a user runs them: PNG output,
// reproducibility, bad arguments, and every preset's colours.
#include "pictures.h"

#include <webp/demux.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// Runs the built programs through a shell and judges them by exit status, captured text and the
// files they leave. Each test builds a command line, run() executes it in the scratch directory,
// and the returned Result holds the status with both output streams; pictures are then compared as
// raw bytes or decoded and summarised by colour. Tests share that directory, so relative names
// written by one command can be read by the next. The larger file-handling cases are shell scripts
// in a table, each run in its own folder with its printed output compared whole.
struct Result {
  int status;
  std::string out, err;
};

// The braces make one group of the command, so the redirections catch the output of everything in
// it, even after a `;`. The `cd` comes first, which is why tests can use relative names such as
// one.png. out.txt and err.txt are overwritten by the next call, so the Result carries their
// contents, not their paths.
Result run(const std::string& arguments) {
  std::string out = scratchDir() + "/out.txt", err = scratchDir() + "/err.txt";
  std::string command = "cd " + scratchDir() + " && { " + arguments + "; } >" + out + " 2>" + err;
  int raw = std::system(command.c_str());
  // system() returns a wait status, not an exit code, so it has to be unpacked. A shell that did
  // not exit normally becomes -1, which equals none of the codes the tests expect.
  return Result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

// Builds text only; nothing runs until run() gets it. The arguments are not quoted, so the shell
// still interprets them: callers rely on this to append redirections, `; echo $?` or a `$(printf
// ...)`.
std::string wisps(const std::string& args) { return std::string(WISPS_BINARY) + " " + args; }

// stat() follows symbolic links, so a link whose target is missing counts as absent, as does a
// path that cannot be looked up for another reason.
bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

using Image = PngPicture;

Image readPicture(const std::string& path) {
  Image image;
  readPngFile(path, &image);
  return image;
}

// red, green and blue are means on the 0..255 scale of the bytes; lit is the share of pixels that
// isLit accepts, from 0 to 1.
struct Colour {
  double red, green, blue, lit;
};

// Expects three interleaved bytes per pixel with no row padding: a 160x90 picture has 43200 bytes,
// so n is 14400. With no bytes at all the means are 0/0, which is NaN, and a greater-than check on
// them fails instead of passing by accident.
Colour meanColour(const Image& image) {
  Colour c{0, 0, 0, 0};
  size_t n = image.bytes.size() / 3;
  for (size_t i = 0; i < image.bytes.size(); i += 3) {
    c.red += image.bytes[i], c.green += image.bytes[i + 1], c.blue += image.bytes[i + 2];
    c.lit += isLit(image.bytes[i], image.bytes[i + 1], image.bytes[i + 2]);
  }
  c.red /= n, c.green /= n, c.blue /= n, c.lit /= n;
  return c;
}

// Pins the size, the clock and the process id, so that runs can be compared byte for byte. A test
// that needs another process id must spell out all three.
const char* kFixed = "--size 160x90 --clock 1700000000.250 --pid 4242";

}  // namespace

TEST(WispsHeadless, WritesThePictureAndSaysSo) {
  Result r = run(wisps(std::string("--headless ") + kFixed + " --frames 100 --png one.png"));
  ASSERT_EQ(r.status, 0) << r.err;
  // No --tick is given, so this line also pins the default step: 100 frames in 2.00 s is 20 ms a
  // frame.
  EXPECT_EQ(r.out, "wrote one.png (160x90): 100 frames, 2.00 s of saver time\n");
  Image image = readPicture(scratchDir() + "/one.png");
  EXPECT_EQ(image.width, 160);
  EXPECT_EQ(image.height, 90);
  Colour c = meanColour(image);
  // At 14400 pixels, 0.005 asks for more than 72 lit ones, enough to tell a drawn picture from a
  // black one.
  EXPECT_GT(c.lit, 0.005);
  EXPECT_GT(c.blue, c.red);
}

TEST(WispsHeadless, SameArgumentsGiveByteIdenticalFiles) {
  std::string args = std::string("--headless ") + kFixed + " --frames 60 --tick 25";
  ASSERT_EQ(run(wisps(args + " --png a.png")).status, 0);
  ASSERT_EQ(run(wisps(args + " --png b.png")).status, 0);
  // Written out without kFixed because the process id is 4243 here; the size, clock, frame count
  // and tick match the two runs above, so the id alone can account for a difference.
  ASSERT_EQ(run(wisps("--headless --size 160x90 --clock 1700000000.250 --pid 4243 --frames 60 "
                      "--tick 25 --png c.png")).status, 0);
  std::string a = slurp(scratchDir() + "/a.png");
  // Two empty strings would compare equal, so the comparison below proves nothing unless there are
  // bytes in the first file.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, slurp(scratchDir() + "/b.png"));
  EXPECT_NE(a, slurp(scratchDir() + "/c.png")) << "another process id, another picture";
}

TEST(WispsHeadless, SequenceWritesEveryFrame) {
  Result r = run(wisps(std::string("--headless ") + kFixed + " --frames 5 --sequence seq --png s.png"));
  ASSERT_EQ(r.status, 0) << r.err;
  for (int k = 1; k <= 5; ++k) {
    char name[64];
    // Frames are numbered from 1 and padded to five digits; k = 3 gives /seq/frame_00003.png,
    // whose leading slash joins it to the scratch path.
    std::snprintf(name, sizeof name, "/seq/frame_%05d.png", k);
    EXPECT_TRUE(exists(scratchDir() + name)) << name;
  }
  // The --png picture is the last frame of the run, so with 5 frames it must match frame 5; the
  // check after it catches numbering that runs one too far.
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
    // Cases without --png get a harmless one, so their own bad argument is what must be refused,
    // and a run that goes ahead would leave the bad.png looked for after the loop. Cases that
    // contain --png must stay as they are: appending to the one that ends in a bare --png would
    // give that option a value.
    bool namesItsOwnFile = std::string(args).find("--png") != std::string::npos;
    Result r = run(wisps(args) + (namesItsOwnFile ? "" : " --png bad.png"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // The one-line check needs this guard. For an empty string, size() - 1 wraps round to npos,
    // which is also what find() returns, so no message at all would pass as one line.
    ASSERT_FALSE(r.err.empty());
    // The first newline must also be the last character, which rules out both a second line and a
    // missing line end.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    // rfind with position 0 can match only at the very start, so this is a prefix test that does
    // not search the rest of the message.
    EXPECT_EQ(r.err.rfind("wisps: ", 0), 0u);
  }
  EXPECT_FALSE(exists(scratchDir() + "/bad.png"));
  // grep -c prints 0 but exits with 1 when nothing matches, so the printed count is compared and
  // the status is left alone.
  EXPECT_EQ(run("ls " + scratchDir() + " | grep -c partial").out, "0\n");
}

// Outputs that are not plain new files: each keeps its kind and mode.
TEST(WispsHeadlessOutput, FifosSymlinksAndStandardOutputGetThePictureInPlace) {
  std::string args = std::string("--headless ") + kFixed + " --frames 20";
  ASSERT_EQ(run(wisps(args + " --png reference.png")).status, 0);
  std::string reference = slurp(scratchDir() + "/reference.png");
  ASSERT_FALSE(reference.empty());

  // Opening a FIFO for writing waits for a reader, so cat has to be started in the background
  // first. The short sleep lets cat finish its copy before from-pipe.png is read, and the closing
  // stat shows that the name is still a FIFO and was not replaced by a regular file.
  Result fifo = run("rm -f pipe && mkfifo pipe && (cat pipe > from-pipe.png &) && " +
                    wisps(args + " --png pipe") + " && sleep 0.2 && stat -c %F pipe");
  ASSERT_EQ(fifo.status, 0) << fifo.err;
  EXPECT_NE(fifo.out.find("fifo"), std::string::npos) << fifo.out;
  EXPECT_EQ(slurp(scratchDir() + "/from-pipe.png"), reference);

  // A link's relative target is beside the link, wherever the link is.
  for (std::string folder : {"", "linked/"}) {
    // The link always holds the bare name private.png. For the second folder that means
    // linked/link.png leads to linked/private.png; resolving it against the working directory
    // would miss the target.
    std::string link = folder + "link.png", target = folder + "private.png";
    // The target starts with old contents and mode 600, so the run has to change the bytes and
    // keep the mode. stat is used without -L and therefore reports the link itself, then its
    // target on a second line.
    Result linked = run("mkdir -p ./" + folder + " && echo old > " + target + " && chmod 0600 " + target +
                        " && ln -sf private.png " + link + " && " + wisps(args + " --png " + link) +
                        " && stat -c '%F %a' " + link + " " + target);
    ASSERT_EQ(linked.status, 0) << linked.err;
    EXPECT_NE(linked.out.find("symbolic link"), std::string::npos) << link << ": " << linked.out;
    EXPECT_NE(linked.out.find("regular file 600"), std::string::npos) << link << ": " << linked.out;
    EXPECT_EQ(slurp(scratchDir() + "/" + target), reference) << link;
  }

  // These redirections sit inside run()'s braces and take precedence over its own, so the picture
  // goes to stdout.png and the summary to summary.txt. Only the echoed exit status reaches
  // piped.out.
  Result piped = run(wisps(args + " --png -") + " > stdout.png 2>summary.txt; echo $?");
  EXPECT_EQ(piped.out, "0\n");
  EXPECT_EQ(slurp(scratchDir() + "/stdout.png"), reference) << "the summary stays off stdout";
  EXPECT_EQ(run("ls | grep -c partial").out, "0\n");
}

// Device nodes are written, never replaced. As root the test makes its own
// on a scratch /dev in a mount namespace of its own, so the machine's
// /dev/null is never at stake.
TEST(WispsHeadlessOutput, DevicesAreWrittenDirectlyAndAFullOneIsReported) {
  std::string args = std::string("--headless ") + kFixed + " --frames 5";
  std::string null = "/dev/null", full = "/dev/full", prefix;
  if (geteuid() == 0) {
    // Being root is not enough, since a container may still refuse new namespaces; a trial run
    // decides whether the test can go on.
    if (run("unshare -m true").status != 0) GTEST_SKIP() << "no mount namespaces here";
    // Device numbers 1,3 and 1,7 are Linux's null and full devices. Modes 620 and 640 are set
    // explicitly so that a changed mode would show.
    prefix = "unshare -m sh -c 'mount -t tmpfs scratch /dev && mknod -m 0620 /dev/null c 1 3 && "
             "mknod -m 0640 /dev/full c 1 7 && ";
  }
  // The prefix leaves a single quote open after `sh -c`, and this closes it. A command passed here
  // must therefore hold no single quotes of its own, which is why the stat format below is in
  // double quotes.
  auto inScratch = [&](const std::string& command) {
    return prefix.empty() ? command : prefix + command + "'";
  };
  Result toNull = run(inScratch(wisps(args + " --png " + null) + " && stat -c \"%F %a\" " + null));
  ASSERT_EQ(toNull.status, 0) << toNull.err;
  EXPECT_NE(toNull.out.find("character special file"), std::string::npos) << toNull.out;
  // The mode is known only for a node the test made itself; without root this is the machine's own
  // /dev/null, whose mode is not assumed.
  if (!prefix.empty()) {
    EXPECT_NE(toNull.out.find(" 620"), std::string::npos) << toNull.out;
  }

  // Writes to /dev/full fail with ENOSPC, so this reaches the disk-full path without filling
  // anything.
  Result toFull = run(inScratch(wisps(args + " --png " + full)));
  EXPECT_EQ(toFull.status, 2);
  EXPECT_EQ(toFull.err, "wisps: cannot write /dev/full: No space left on device\n");
}

TEST(WispsHeadlessOutput, RefusedOutputsAreRefusedBeforeRenderingAndCreateNothing) {
  struct Case {
    const char* args;
    const char* reason;
  };
  const Case cases[] = {
      {"--png .", "Is a directory"},
      {"--png missing-dir/x.png", "No such file or directory"},
      {"--sequence made-for-nothing --png missing-dir/x.png", "No such file or directory"},
      {"--sequence missing-parent/frames", "No such file or directory"},
      {"--sequence plain-file --png fine.png", "Not a directory"},
  };
  // Gives the last case an ordinary file where it asks for a sequence folder.
  ASSERT_EQ(run("touch plain-file").status, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // A million frames would take minutes: a refusal must come first.
    Result r = run("timeout 20 " + wisps(std::string("--headless --frames 1000000 ") + c.args));
    // timeout exits with 124 when it has to stop a command, so a status of 2 also proves that the
    // refusal came within the 20 seconds.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    // An empty message cannot slip through here, because the search for the reason above has
    // already failed on it.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  // This sequence folder could have been created, but the --png beside it could not be written.
  // Its absence shows that a refusal of one output leaves no trace of the others; fine.png checks
  // the same the other way round.
  EXPECT_FALSE(exists(scratchDir() + "/made-for-nothing"));
  EXPECT_FALSE(exists(scratchDir() + "/fine.png"));
  EXPECT_EQ(run("ls | grep -c partial").out, "0\n");
}

// Each case is a shell script run in a folder of its own with $W the
// program; what it prints is compared whole. As root, every case runs in a
// mount namespace of its own on a scratch tmpfs, where a case may mount a
// small one to fill (a full disk); without root those cases are left out.
struct OutputCase {
  const char* name;
  // Such a case is skipped and counted when the test cannot have a mount namespace.
  bool mounts;         // needs root: mounts a tmpfs of its own
  // Runs after kCaseHelpers, which extends $W with fixed arguments and sets $long to 251 letters.
  // With .png that makes 255 bytes, the usual Linux limit for a name; `old-$long` and
  // `${long%n}.webp` also come to 255, while `${long}n.png` is 256 and must be refused. The
  // waiting helpers give up after 400 pauses of 0.05 s, about 20 s.
  const char* script;
  // Standard output and standard error together, in the order they were written. A shell reports
  // death by signal as 128 plus its number, and the program's own exits follow the same pattern:
  // 129 for SIGHUP, 130 for SIGINT, 137 for SIGKILL, 143 for SIGTERM.
  const char* expected;
};

// Shell helpers the scripts share: `started DIR_OR_FILE` waits until a path
// exists; `blocked PID` until the process waits to open a FIFO.
const char* kCaseHelpers =
    "started() { i=0; while [ ! -e \"$1\" ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done; }\n"
    "blocked() { i=0; while ! grep -q wait_for_partner /proc/$1/wchan 2>/dev/null && [ $i -lt 400 ];"
    " do sleep 0.05; i=$((i+1)); done; }\n"
    "long=$(printf 'n%.0s' $(seq 251))\n"
    "W=\"$W --headless --size 64x64 --clock 1700000000.250 --pid 4242\"\n";

// Two cases sweep a failure point through a run and pipe the results into uniq, so the expected
// text gives the order of outcomes and not how often each occurs: undone, then finished, then a
// run that outlasts the kill point; or old files kept, then new ones. A return to an earlier
// outcome would print an extra line and fail. In the last case, descriptor 4 opens the FIFO both
// ways so that opening 5 for writing does not wait; closing 4 then leaves no reader, and writes to
// 5 fail with a broken pipe.
const OutputCase kOutputCases[] = {
    {"a dangling link as --png keeps the link and makes its target", false,
     "ln -s missing.png l.png; mkdir sub; ln -s sub/deep.png d.png\n"
     "$W --frames 3 --png l.png >/dev/null; echo \"exit $?\"; $W --frames 3 --png d.png >/dev/null\n"
     "stat -c '%n %F' l.png missing.png d.png sub/deep.png; ls | grep -c partial\n",
     "exit 0\nl.png symbolic link\nmissing.png regular file\nd.png symbolic link\n"
     "sub/deep.png regular file\n0\n"},
    {"a dangling link as --webp keeps the link and makes its target", false,
     "ln -s missing.webp l.webp\n"
     "$W --frames 3 --webp l.webp --png p.png >/dev/null; echo \"exit $?\"; stat -c '%n %F' l.webp missing.webp\n",
     "exit 0\nl.webp symbolic link\nmissing.webp regular file\n"},
    {"a dangling link into a missing folder is refused before the first frame", false,
     "ln -s nowhere/x.png l.png; timeout 20 $W --frames 1000000 --png l.png; echo \"exit $?\"; ls\n",
     "wisps: cannot write l.png: No such file or directory\nexit 2\nl.png\n"},
    {"a name as long as the folder allows is written, new or replacing one", false,
     "$W --frames 3 --png $long.png >/dev/null; echo \"exit $?\"; echo old > old-$long\n"
     "$W --frames 3 --png old-$long --webp ${long%n}.webp >/dev/null; echo \"exit $?\"\n"
     "ls | wc -l; cmp -s $long.png old-$long && echo same; ls | grep -c partial\n",
     "exit 0\nexit 0\n3\nsame\n0\n"},
    {"a name longer than the folder allows is refused before the first frame", false,
     "timeout 20 $W --frames 1000000 --png ${long}n.png 2>../err; echo \"exit $?\"\n"
     "sed \"s/$long/LONG/\" ../err; ls | wc -l\n",
     "exit 2\nwisps: cannot write LONGn.png: File name too long\n0\n"},
    {"no temporary file exists before the picture is written, so SIGKILL leaves none", false,
     "$W --frames 1000000 --png k.png --webp k.webp & pid=$!; sleep 1.5; ls; kill -KILL $pid; wait $pid 2>/dev/null\n"
     "echo \"exit $?\"; ls\n",
     "exit 137\n"},
    {"SIGTERM while waiting to open a FIFO is 143", false,
     "mkfifo f; $W --frames 3 --png f & pid=$!; blocked $pid; kill -TERM $pid; wait $pid; echo \"exit $?\"\n",
     "wisps: stopped by SIGTERM; nothing written\nexit 143\n"},
    {"SIGINT while waiting to open a FIFO is 130, also for --webp", false,
     "mkfifo f; $W --frames 3 --png p.png --webp f & pid=$!; blocked $pid; kill -INT $pid; wait $pid\n"
     "echo \"exit $?\"; ls\n",
     "wisps: stopped by SIGINT; nothing written\nexit 130\nf\n"},
    {"a stopped sequence leaves nothing, not even the folder it made", false,
     "$W --frames 100000 --png s.png --sequence sq & pid=$!; started sq; sleep 1; kill -TERM $pid; wait $pid\n"
     "echo \"exit $?\"; ls\n",
     "wisps: stopped by SIGTERM; nothing written\nexit 143\n"},
    {"a stopped sequence leaves the frames already there as they were", false,
     "mkdir sq; echo old > sq/frame_00001.png; chmod 0640 sq/frame_00001.png\n"
     "$W --frames 100000 --png s.png --sequence sq & pid=$!; sleep 2; kill -HUP $pid; wait $pid\n"
     "echo \"exit $?\"; ls; ls sq; cat sq/frame_00001.png\n",
     "wisps: stopped by SIGHUP; nothing written\nexit 129\nsq\nframe_00001.png\nold\n"},
    {"a finished sequence replaces old frames, keeping their mode", false,
     "mkdir sq; echo old > sq/frame_00002.png; chmod 0640 sq/frame_00002.png\n"
     "$W --frames 3 --png s.png --sequence sq >/dev/null; echo \"exit $?\"; ls -A sq\n"
     "stat -c %a sq/frame_00002.png; cmp sq/frame_00003.png s.png && echo same\n",
     "exit 0\nframe_00001.png\nframe_00002.png\nframe_00003.png\n640\nsame\n"},
    // Killed (SIGKILL) at each step of its final moves in turn, a run leaves
    // what the next run into the folder undoes (before its line is out) or
    // finishes (after): frames 1-2 are then the third run's, frame 3 the
    // first's or the killed one's, 4-5 the first's, and nothing else is left.
    {"a run killed at any step of its final moves is undone or finished by the next", false,
     "mkdir ref; for r in 'A --frames 5' 'B --pid 7 --frames 3' 'C --pid 9 --frames 2'; do\n"
     "  set -- $r; name=$1; shift; $W \"$@\" --png r.png --sequence ref/$name >/dev/null; done\n"
     "all='frame_00001.png frame_00002.png frame_00003.png frame_00004.png frame_00005.png '\n"
     "n=0; while [ $n -lt 40 ]; do n=$((n+1))\n"
     "  rm -rf S; echo old > b.png; $W --frames 5 --png a.png --sequence S >/dev/null\n"
     "  WISPS_TEST_KILL_AT_MOVE=$n $W --pid 7 --frames 3 --png b.png --sequence S >/dev/null 2>&1\n"
     "  status=$?; [ $status = 137 ] || { echo \"exit $status\"; break; }\n"
     "  $W --pid 9 --frames 2 --png c.png --sequence S >/dev/null 2>err; status=$?\n"
     "  case \"$(cat err)\" in *undone*) way=undone third=A; b=old;; *finished*) way=finished third=B; b=new;;\n"
     "    *) way=\"no line\" third=X b=none;; esac\n"
     "  cmp -s b.png ref/B/frame_00003.png && [ $b = new ] || { [ \"$(cat b.png)\" = old ] && [ $b = old ]; } || b=wrong\n"
     "  for f in 1C 2C 3$third 4A 5A; do cmp -s S/frame_0000${f%?}.png ref/${f#?}/frame_0000${f%?}.png || way=\"$way, $f\"; done\n"
     "  [ \"$(ls -A S | tr '\\n' ' ')\" = \"$all\" ] || way=\"$way, S holds $(ls -A S | tr '\\n' ' ')\"\n"
     "  echo \"$status $way b.png $b, $(wc -l <err) line, $(ls -A | grep -c partial) partial\"\n"
     "done | uniq\n",
     "0 undone b.png old, 1 line, 0 partial\n0 finished b.png new, 1 line, 0 partial\nexit 0\n"},
    {"a full disk for --webp leaves the old --png and frames as they were", true,
     "mkdir full; mount -t tmpfs -o size=64k full full; echo old > full/a.webp\n"
     "dd if=/dev/zero of=full/fill bs=4k 2>/dev/null\n"
     "echo old > a.png; mkdir sq; echo old > sq/frame_00001.png\n"
     "$W --frames 5 --png a.png --webp full/a.webp --sequence sq; echo \"exit $?\"\n"
     "cat a.png full/a.webp; ls sq; ls -A full\n",
     "wisps: cannot write full/a.webp: No space left on device\nexit 2\nold\nold\nframe_00001.png\n"
     "a.webp\nfill\n"},
    {"a full disk for the sequence removes the folder it made and keeps --png", true,
     "mkdir full; mount -t tmpfs -o size=64k full full; dd if=/dev/zero of=full/fill bs=4k 2>/dev/null\n"
     "echo old > a.png; $W --frames 5 --png a.png --sequence full/sq; echo \"exit $?\"; cat a.png; ls -A full\n",
     "wisps: cannot write full/sq/frame_00001.png: No space left on device\nexit 2\nold\nfill\n"},
    {"a directory where a frame goes keeps every old frame, the old --png and --webp", false,
     "mkdir S; for i in 1 2 4 5; do echo old$i > S/frame_0000$i.png; done; mkdir S/frame_00003.png\n"
     "chmod 0640 S/frame_00002.png; echo old > f.png; echo old > a.webp\n"
     "$W --frames 30 --sequence S --png f.png --webp a.webp; echo \"exit $?\"\n"
     "cat f.png a.webp S/frame_0000[1245].png; stat -c %a S/frame_00002.png; ls -A; ls -A S\n",
     "wisps: cannot write S/frame_00003.png: Is a directory\nexit 2\nold\nold\nold1\nold2\nold4\nold5\n640\n"
     "S\na.webp\nf.png\nframe_00001.png\nframe_00002.png\nframe_00003.png\nframe_00004.png\nframe_00005.png\n"},
    // Every step of putting the outputs in place that needs room, full in
    // turn: a disk with room for one more file each time, until the run fits.
    {"a disk full at any step of putting outputs in place keeps every old file", true,
     "for n in $(seq 36 46); do\n"
     "  mkdir full; mount -t tmpfs -o size=4m,nr_inodes=$n full full; mkdir full/S\n"
     "  for i in 1 2 3 4 5; do echo old$i > full/S/frame_0000$i.png; done\n"
     "  echo old > full/f.png; echo old > full/a.webp; before=$(cd full && ls -AR; cat f.png a.webp S/*)\n"
     "  $W --frames 30 --sequence full/S --png full/f.png --webp full/a.webp >/dev/null 2>err; status=$?\n"
     "  after=$(cd full && ls -AR; cat f.png a.webp S/*)\n"
     "  if [ $status = 2 ] && grep -q 'No space left on device' err && [ \"$after\" = \"$before\" ]; then echo old\n"
     "  elif [ $status = 0 ] && [ $(ls full/S | wc -l) = 30 ] && [ $(ls -A full | wc -l) = 3 ] &&\n"
     "       cmp -s full/f.png full/S/frame_00030.png; then echo new\n"
     "  else echo \"$n: exit $status, $(cat err)\"; (cd full && ls -AR); fi\n"
     "  umount full; rmdir full\n"
     "done | uniq\n",
     "old\nnew\n"},
    {"--webp - is the same animation, its frames waiting unseen in TMPDIR", false,
     "mkdir t; $W --frames 5 --png p.png --webp a.webp >/dev/null\n"
     "TMPDIR=t $W --frames 5 --png p.png --webp - >b.webp 2>/dev/null; echo \"exit $?\"; cmp a.webp b.webp && echo same\n"
     "ls -A t; TMPDIR=none timeout 20 $W --frames 1000000 --png p.png --webp - >/dev/null; echo \"exit $?\"\n",
     "exit 0\nsame\nwisps: cannot write -: No such file or directory (its frames wait in none)\nexit 2\n"},
    {"a summary line that cannot be written replaces nothing, and the status says so", false,
     "echo old > y.png; mkfifo p; exec 4<>p 5>p 4<&-\n"
     "$W --frames 3 --png y.png >/dev/full; echo \"exit $?\"\n"
     "$W --frames 3 --png y.png --digest >&5; echo \"exit $?\"\n"
     "$W --frames 3 --png y.png --webp y.webp --sequence sq >&5; echo \"exit $?\"; cat y.png; ls\n",
     "wisps: cannot write to standard output: No space left on device\nexit 2\n"
     "wisps: cannot write to standard output: Broken pipe\nexit 2\n"
     "wisps: cannot write to standard output: Broken pipe\nexit 2\nold\np\ny.png\n"},
};

TEST(WispsHeadlessOutput, OutputFilesAreAllOrNothingAndKeepTheirKind) {
  // Both conditions are needed: root without mount namespaces runs the plain cases directly, just
  // as an ordinary user does.
  bool root = geteuid() == 0 && run("unshare -m true").status == 0;
  int left = 0;
  for (const OutputCase& c : kOutputCases) {
    SCOPED_TRACE(c.name);
    if (c.mounts && !root) {
      // Counted here and reported after the loop, because GTEST_SKIP returns from the test and
      // would drop the cases still to come.
      ++left;
      continue;
    }
    std::string dir = scratchDir() + "/case";
    // Every case starts from an empty folder, since the scripts list its whole contents and a
    // leftover would show up in the comparison.
    ASSERT_EQ(run("rm -rf case && mkdir case").status, 0);
    {
      // The inner scope closes the stream, so the script is fully on disk before the shell reads
      // it. It lies beside the case folder, not in it: there it stays out of the listings and is
      // not hidden when a tmpfs is mounted over the folder.
      std::ofstream script(dir + ".sh");
      script << kCaseHelpers << c.script;
    }
    // W is the bare program path here; the helpers then add the fixed arguments to it. A script
    // that hangs is ended after 120 seconds and fails on its incomplete output.
    std::string body = "cd " + dir + " && W=" + WISPS_BINARY + " timeout 120 sh " + dir + ".sh 2>&1";
    // The mount must come before the body's `cd`, or the shell would stay in the directory
    // underneath the tmpfs. The body is wrapped in single quotes, which works because the scripts,
    // full of quotes themselves, are passed by file name.
    Result r = run(root ? "unshare -m sh -c 'mount -t tmpfs scratch " + dir + " && " + body + "'" : body);
    EXPECT_EQ(r.out, c.expected) << r.err;
  }
  if (left > 0) GTEST_SKIP() << left << " cases need root and mount namespaces to mount a full disk";
}

TEST(WispsHeadlessOutput, AnimatedWebpHasEveryTickAsAFrameAndIsReproducible) {
  std::string args = std::string("--headless ") + kFixed + " --frames 12 --tick 40";
  ASSERT_EQ(run(wisps(args + " --webp a.webp --png last.png")).status, 0);
  ASSERT_EQ(run(wisps(args + " --webp b.webp --png /dev/null")).status, 0);
  std::string bytes = slurp(scratchDir() + "/a.webp");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes, slurp(scratchDir() + "/b.webp")) << "same arguments, same bytes";

  // WebPData only points at the bytes and does not own them, so the string has to outlive the
  // demuxer.
  WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPDemuxer* demux = WebPDemux(&data);
  ASSERT_NE(demux, nullptr);
  EXPECT_EQ(WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH), 160u);
  EXPECT_EQ(WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT), 90u);
  EXPECT_EQ(WebPDemuxGetI(demux, WEBP_FF_LOOP_COUNT), 0u) << "loops forever";
  EXPECT_TRUE(WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG);
  // Frames that did not change may be merged into a longer one; the
  // durations still add up to the run, in whole ticks.
  WebPIterator frame;
  // libwebp counts frames from 1 and gives durations in milliseconds. The first call already loads
  // a frame, hence the do-while: a plain while on WebPDemuxNextFrame would leave frame 1 out of
  // the total.
  int total = 0, frames = 0;
  ASSERT_TRUE(WebPDemuxGetFrame(demux, 1, &frame));
  do {
    EXPECT_EQ(frame.duration % 40, 0) << "frame " << frame.frame_num;
    total += frame.duration;
    ++frames;
  } while (WebPDemuxNextFrame(&frame));
  // The iterator is released before the demuxer it came from is deleted.
  WebPDemuxReleaseIterator(&frame);
  WebPDemuxDelete(demux);
  // Twelve ticks of 40 ms are 480 ms, however the frames were merged. The next check limits the
  // merging: at least 10 of the 12 must remain separate, so a single long still would fail.
  EXPECT_EQ(total, 12 * 40);
  EXPECT_GE(frames, 10);

  Result bad = run(wisps(args + " --webp missing-dir/a.webp"));
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "wisps: cannot write missing-dir/a.webp: No such file or directory\n");
}

// Whatever motion path runs, the picture is the same, byte for byte: the
// busiest preset, long enough for puffs to retire and the pool to wrap.
TEST(PresetFrames, EveryMotionPathDrawsTheSamePicture) {
  // Starts with a space because it is appended straight to the program path; the preset name comes
  // first, before the options.
  std::string args = std::string(" insane --size 160x90 --clock 1700000000.250 --pid 77 --frames 300");
  // The variable is set for this one command, so the run below is free to take the path the
  // program picks for itself. On a machine where that is the scalar path too, the two runs are
  // simply the same.
  ASSERT_EQ(run("WISPS_MOTION=scalar " + std::string(PRESET_FRAMES_BINARY) + args + " --png scalar.png").status, 0);
  ASSERT_EQ(run(std::string(PRESET_FRAMES_BINARY) + args + " --png fastest.png").status, 0);
  std::string scalar = slurp(scratchDir() + "/scalar.png");
  ASSERT_FALSE(scalar.empty());
  EXPECT_EQ(scalar, slurp(scratchDir() + "/fastest.png"));
}

TEST(WispsCommandLine, WriteErrorsOnStandardOutputAreReported) {
  for (const char* args : {"--version", "--help", "/c"}) {
    SCOPED_TRACE(args);
    // The program's output goes to the full device, so what is left for r.out is the echoed status
    // followed by the saved error text, compared below as one string.
    Result r = run(wisps(args) + " >/dev/full 2>errors.txt; echo $?; cat errors.txt");
    EXPECT_EQ(r.out, "2\nwisps: cannot write to standard output: No space left on device\n");
  }
}

TEST(WispsCommandLine, EchoedArgumentsAreEscapedToKeepOneLine) {
  // The shell's printf turns the escapes into a real newline and a real escape byte, and the
  // double quotes keep them in one argument. The message must show them as the visible characters
  // \n and \x1b, so that an argument can neither break the line nor control a terminal.
  Result r = run(wisps("\"$(printf 'bad\\nline\\033[2J')\""));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "wisps: unknown option 'bad\\nline\\x1b[2J' (see --help)\n");
  Result headless = run(wisps("--headless --size \"$(printf '1\\tx2')\""));
  EXPECT_EQ(headless.err, "wisps: --size: expected WxH with each side 1..8192, got '1\\tx2'\n");
}

TEST(WispsCommandLine, HelpVersionAndConfigure) {
  Result help = run(wisps("--help"));
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--headless", "--size", "--frames", "--tick", "--clock", "--pid",
                             "--png", "--sequence"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  Result version = run(wisps("--version"));
  EXPECT_EQ(version.status, 0);
  // The leading newline ties the match to the start of a line. The value is left open because it
  // depends on the processor; the forced run below can also require the closing newline, and so
  // the exact word.
  EXPECT_NE(version.out.find("\nmotion: "), std::string::npos) << "the motion path on a line: " << version.out;
  Result forced = run("WISPS_MOTION=scalar " + wisps("--version"));
  EXPECT_NE(forced.out.find("\nmotion: scalar\n"), std::string::npos) << forced.out;
  Result bad = run("WISPS_MOTION=avx9 " + wisps("--version"));
  // An unknown motion path is only warned about: the program still does its work and exits with 0,
  // and the warning names the variable on a single line.
  EXPECT_EQ(bad.status, 0);
  EXPECT_NE(bad.err.find("WISPS_MOTION"), std::string::npos) << bad.err;
  EXPECT_EQ(bad.err.find('\n'), bad.err.size() - 1) << "one line: " << bad.err;
  // /c is the argument Windows passes to a screen saver to open its settings.
  Result configure = run(wisps("/c"));
  EXPECT_EQ(configure.status, 0);
  EXPECT_EQ(configure.out, "Wisps has no settings to configure.\n");
}

// Lit pixels counted by the channel that dominates them.
struct Dominance {
  // Here lit is a number of pixels, not a share as in Colour, so the checks below can ask for more
  // than 10 or 100 of them.
  double lit, red, green, blue;  // red..blue as fractions of the lit pixels
  // Adds up three comparisons, each 0 or 1. With red 0.50, green 0.47 and blue 0.03, a share of
  // 0.05 gives 2 and a share of 0.02 gives 3; a value equal to the share does not count.
  int huesAbove(double share) const { return (red > share) + (green > share) + (blue > share); }
};

Dominance dominanceOf(const Image& image) {
  double counts[3] = {0, 0, 0}, lit = 0;
  for (size_t i = 0; i < image.bytes.size(); i += 3) {
    const uint8_t* p = &image.bytes[i];
    uint8_t top = std::max({p[0], p[1], p[2]});
    if (!isLit(p[0], p[1], p[2])) continue;
    lit += 1;
    // Each lit pixel is counted once. Ties go to red before green and green before blue, so (200,
    // 200, 10) counts as red, and so does a pure grey.
    counts[p[0] == top ? 0 : p[1] == top ? 1 : 2] += 1;
  }
  // A picture with no lit pixels divides by 1 and gets zero fractions, not NaN, and then fails
  // every preset's check below.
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
  // The strictness follows what a single picture can show. Water must be blue in over 90 % of its
  // lit pixels, and rgb needs all three channels above 2 %. Presets with cycling hues need two
  // channels above 5 %, whichever they are. For the last three only the number of lit pixels out
  // of 14400 is checked, because no particular hue can be expected at that moment.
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
    // A failed run ends the whole test here, since there would be no picture to measure; a wrong
    // colour below is only recorded, and the remaining presets are still tried.
    ASSERT_EQ(r.status, 0) << r.err;
    Dominance d = dominanceOf(readPicture(scratchDir() + "/" + png));
    EXPECT_TRUE(c.looksRight(d)) << "expected " << c.what << "; lit " << d.lit << ", red "
                                 << d.red << ", green " << d.green << ", blue " << d.blue;
  }
}
