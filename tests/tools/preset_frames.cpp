// preset_frames PRESET [headless options]: renders any row of the preset
// table through the headless host. The saver itself only ever builds "water";
// this is how the other rows are seen.
#include "platform/headless/headless_host.h"
#include "platform/common/motion_choice.h"
#include "platform/headless/headless_options.h"
#include "shell/preset_table.h"
#include "shell/saver_state.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  chooseMotionPath();
  if (argc < 2) {
    std::fprintf(stderr, "usage: preset_frames PRESET [headless options]\n");
    return 2;
  }
  HeadlessOptions options;
  std::string error;
  if (!parseHeadlessOptions(argc, argv, 2, &options, &error)) {
    std::fprintf(stderr, "preset_frames: %s\n", error.c_str());
    return 2;
  }
  currentSaver().presetName = argv[1];  // before the window is created
  return runHeadless(options);
}
