// Written files put in place all at once, the old ones kept aside under a
// second name until the run is done, and taken back when it is not.
#include "platform/headless/output_placing.h"

#include "platform/headless/replacement_file.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What link(2) says on a file system without hard links (FAT, some FUSE).
bool linksUnsupported(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

}  // namespace

bool putInPlace(OutputFile* output, bool keepOld, std::string* why) {
  if (output->tempPath.empty()) return true;
  struct stat old;
  if (keepOld && lstat(output->finalPath.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    std::string name;
    if (!freeName(output->finalPath, &name)) {
      *why = writeFailure(output->shownPath, errno);
      discardOutput(output);
      return false;
    }
    if (link(output->finalPath.c_str(), name.c_str()) == 0) {
      output->keptPath = name;
    } else if (linksUnsupported(errno)) {
      output->canTakeBack = false;  // a folder without hard links: replaced for good
    } else {
      *why = writeFailure(output->shownPath, errno);
      discardOutput(output);
      return false;
    }
  }
  if (std::rename(output->tempPath.c_str(), output->finalPath.c_str()) == 0) {
    output->tempPath.clear();
    output->placed = true;
    return true;
  }
  *why = writeFailure(output->shownPath, errno);
  dropKept(output);
  discardOutput(output);
  return false;
}

void takeBack(OutputFile* output) {
  if (output->placed && output->canTakeBack) {
    if (output->keptPath.empty()) unlink(output->finalPath.c_str());
    // Should the old file not go back, it stays under its second name
    // rather than be lost.
    else std::rename(output->keptPath.c_str(), output->finalPath.c_str());
  }
  output->keptPath.clear();
  output->placed = false;
  output->canTakeBack = true;
}

void dropKept(OutputFile* output) {
  if (!output->keptPath.empty()) unlink(output->keptPath.c_str());
  output->keptPath.clear();
  output->placed = false;
  output->canTakeBack = true;
}

void discardOutput(OutputFile* output) {
  if (output->streamFd >= 0) close(output->streamFd);
  output->streamFd = -1;
  if (!output->tempPath.empty()) unlink(output->tempPath.c_str());
  output->tempPath.clear();
}

