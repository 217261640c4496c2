// Files written beside the one they replace: a free name the folder takes,
// the replaced file's mode, and a named link for a file made unnamed.
#include "platform/headless/replacement_file.h"

#include "platform/headless/path_parts.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// NAME.partial-XXXXXX beside the file, NAME cut short when the whole would
// be longer than the folder allows (on a character boundary in UTF-8), so
// any name the folder takes can be written.
std::string temporaryPattern(const std::string& finalPath) {
  static const char kSuffix[] = ".partial-XXXXXX";
  const size_t suffixLength = sizeof kSuffix - 1;
  std::string name = finalPath.substr(nameStart(finalPath));
  size_t longest = longestName(finalPath);
  if (name.size() + suffixLength > longest) {
    size_t keep = longest > suffixLength ? longest - suffixLength : 0;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    name.resize(keep);
  }
  return finalPath.substr(0, nameStart(finalPath)) + name + kSuffix;
}

}  // namespace

size_t longestName(const std::string& path) {
  long limit = pathconf(folderOf(path).c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
}

int makeTemporary(const std::string& finalPath, std::string* tempPath) {
  std::string pattern = temporaryPattern(finalPath);
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd >= 0) *tempPath = name.data();
  return fd;
}

// mkstemp makes a private file; the picture gets the mode (and owner, where
// that can be given) of the file it replaces, or what a plain create gives.
void giveFinalPermissions(int fd, const std::string& finalPath) {
  struct stat info;
  if (stat(finalPath.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    if (fchown(fd, info.st_uid, info.st_gid) != 0) {
      // Not ours to give away: the mode still carries over.
    }
    fchmod(fd, info.st_mode & 07777);
    return;
  }
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
}

bool freeName(const std::string& finalPath, std::string* name) {
  int fd = makeTemporary(finalPath, name);
  if (fd < 0) return false;
  close(fd);
  unlink(name->c_str());
  return true;
}

bool nameUnnamed(int fd, const std::string& finalPath, std::string* tempPath, int* error) {
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int tries = 0; tries < 8; ++tries) {
    std::string name;
    if (!freeName(finalPath, &name)) break;
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
      *tempPath = name;
      return true;
    }
    if (errno != EEXIST) break;
  }
  *error = errno;
  return false;
}

WriteEnd writeReplacement(OutputFile* output, const OutputContent& content, std::string* why) {
  int fd = makeTemporary(output->finalPath, &output->tempPath);
  FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!file) {
    int error = errno;
    if (fd >= 0) close(fd);
    discardOutput(output);
    *why = writeFailure(output->shownPath, error);
    return WriteEnd::Failed;
  }
  giveFinalPermissions(fd, output->finalPath);
  WriteEnd end = writeContent(file, content, true, output->shownPath, why);
  if (end != WriteEnd::Written) discardOutput(output);
  return end;
}
