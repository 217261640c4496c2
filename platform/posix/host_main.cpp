// The `wisps` program on systems without Windows: the command line picks how
// the saver is hosted.
#include "platform/posix/headless_host.h"
#include "platform/posix/headless_options.h"

#include <cstdio>
#include <cstring>
#include <string>

static void printUsage(FILE* out) {
  std::fprintf(out,
               "usage: wisps --headless [options]\n"
               "Wisps draws swirls of glowing smoke.\n\n%s"
               "  -c, /c                 configure: there is nothing to configure\n"
               "  --help                 this text\n"
               "  --version              the version\n",
               headlessUsage());
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "wisps: no display support in this build yet; run: wisps --headless\n");
    return 1;
  }
  std::string mode = argv[1];
  if (mode == "--help" || mode == "-h") {
    printUsage(stdout);
    return 0;
  }
  if (mode == "--version") {
    std::printf("wisps %s\n", WISPS_VERSION);
    return 0;
  }
  if (mode == "-c" || mode == "/c" || mode == "-C" || mode == "/C") {
    std::printf("Wisps has no settings to configure.\n");
    return 0;
  }
  if (mode == "--headless") {
    HeadlessOptions options;
    std::string error;
    if (!parseHeadlessOptions(argc, argv, 2, &options, &error)) {
      std::fprintf(stderr, "wisps: %s\n", error.c_str());
      return 2;
    }
    return runHeadless(options);
  }
  std::fprintf(stderr, "wisps: unknown option '%s' (see --help)\n", argv[1]);
  return 2;
}
