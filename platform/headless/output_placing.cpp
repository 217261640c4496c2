// Written files put in place all at once, the old ones kept aside under a
// second name until the run is done, and taken back when it is not.
#include "platform/headless/output_placing.h"

#include "platform/headless/kill_point.h"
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

bool chooseKeptName(OutputFile* output, std::string* why) {
  struct stat old;
  if (output->tempPath.empty() || lstat(output->finalPath.c_str(), &old) != 0 || !S_ISREG(old.st_mode))
    return true;
  if (freeName(output->finalPath, &output->keptPath)) return true;
  *why = writeFailure(output->shownPath, errno);
  return false;
}

bool putInPlace(OutputFile* output, bool keepOld, std::string* why) {
  if (output->tempPath.empty()) return true;
  struct stat old;
  if (keepOld && lstat(output->finalPath.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    if (output->keptPath.empty() && !freeName(output->finalPath, &output->keptPath)) {
      *why = writeFailure(output->shownPath, errno);
      output->keptPath.clear();
      discardOutput(output);
      return false;
    }
    passKillPoint();
    if (link(output->finalPath.c_str(), output->keptPath.c_str()) != 0) {
      int error = errno;
      output->keptPath.clear();
      if (!linksUnsupported(error)) {
        *why = writeFailure(output->shownPath, error);
        discardOutput(output);
        return false;
      }
      output->canTakeBack = false;  // a folder without hard links: replaced for good
    }
  } else {
    output->keptPath.clear();  // nothing to keep: the name chosen for it stays free
  }
  passKillPoint();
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
  if (!output->keptPath.empty()) {
    passKillPoint();
    unlink(output->keptPath.c_str());
  }
  output->keptPath.clear();
  output->placed = false;
  output->canTakeBack = true;
}
