// A scratch folder for a test process, removed when the process ends, and
// a whole file read into a string: what the tests that run `wisps` on files
// share.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

/// One scratch folder per test process under /tmp, removed at exit.
inline std::string scratchDir() {
  struct Dir {
    std::string path;
    Dir() {
      char pattern[] = "/tmp/wisps-test-XXXXXX";
      const char* made = mkdtemp(pattern);
      path = made ? made : "";
    }
    ~Dir() {
      if (!path.empty() && std::system(("rm -rf '" + path + "'").c_str()) != 0) std::perror("rm");
    }
  };
  static Dir dir;
  return dir.path;
}

/// The bytes of the file at `path`; "" when it cannot be read.
inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
