// The frames of --sequence, written aside and put in place together.
#include "platform/headless/frame_sequence.h"

#include "platform/headless/kill_point.h"
#include "platform/headless/path_parts.h"
#include "platform/non_windows/message_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string failure(const std::string& dir, int error) {
  return "cannot write frames into " + printable(dir) + ": " + std::strerror(error);
}

// Five digits is a minimum, so frame 100000 simply gets a longer name; 32 bytes hold any long.
void frameName(long frame, char (&name)[32]) { std::snprintf(name, sizeof name, "frame_%05ld.png", frame); }

// Each thing made is noted in the sequence as soon as it exists, so after a failure here
// discardFrames knows what to remove.
bool openStaging(FrameSequence* sequence, std::string* why) {
  if (mkdir(sequence->dir.c_str(), 0777) == 0) {
    // Set only when mkdir itself made the folder; one that was already there is never removed by
    // discardFrames.
    sequence->madeDir = true;
  } else if (errno != EEXIST) {
    *why = failure(sequence->dir, errno);
    return false;
  }
  sequence->dirFd = open(sequence->dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string pattern = sequence->dir + "/frames.partial-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (sequence->dirFd < 0 || !mkdtemp(name.data())) {
    *why = failure(sequence->dir, errno);
    return false;
  }
  sequence->stagingPath = name.data();
  sequence->stagingFd = open(name.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (sequence->stagingFd >= 0) return true;
  *why = failure(sequence->dir, errno);
  return false;
}

// The frame a new one replaces keeps its mode; a new frame gets what a
// plain create gives.
void keepModeOfReplaced(const FrameSequence& sequence, const char* name) {
  struct stat old;
  // A symbolic link is looked at itself, not through its target, and anything but a regular file
  // passes nothing on.
  if (fstatat(sequence.dirFd, name, &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode)) return;
  if (fchownat(sequence.stagingFd, name, old.st_uid, old.st_gid, 0) != 0) {
    // Not ours to give away: the mode still carries over.
  }
  // The mode comes after the owner, because a change of owner can clear the set-user-ID and
  // set-group-ID bits.
  fchmodat(sequence.stagingFd, name, old.st_mode & 07777, 0);
}

}  // namespace

bool checkSequenceDir(const std::string& dir, std::string* why) {
  struct stat info;
  // A missing DIR is judged by its parent, where mkdir would have to create it.
  std::string existing = stat(dir.c_str(), &info) == 0 ? dir : folderOf(dir);
  if (existing != dir && stat(existing.c_str(), &info) != 0) {
    *why = failure(dir, errno);
    return false;
  }
  // Making entries in a folder takes search permission as well as write permission.
  int error = !S_ISDIR(info.st_mode) ? ENOTDIR : access(existing.c_str(), W_OK | X_OK) != 0 ? errno : 0;
  if (error == 0) return true;
  *why = failure(dir, error);
  return false;
}

WriteEnd writeSequenceFrame(FrameSequence* sequence, long frame, const OutputContent& content,
                            std::string* why) {
  if (sequence->stagingFd < 0 && !openStaging(sequence, why)) return WriteEnd::Failed;
  char name[32];
  frameName(frame, name);
  // O_EXCL makes a frame number written twice an error instead of overwriting the first.
  int fd = openat(sequence->stagingFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!file) {
    // Saved first, since close may change errno.
    int error = errno;
    if (fd >= 0) close(fd);
    *why = writeFailure(sequence->dir + "/" + name, error);
    return WriteEnd::Failed;
  }
  sequence->frames = frame;  // from here on it is there to be removed
  return writeContent(file, content, true, sequence->dir + "/" + name, why);
}

bool makeAsideFolder(FrameSequence* sequence, std::string* why) {
  // Nothing to do without staged frames or when the folder is already there, so it can be called
  // ahead of putFramesInPlace, which calls it again.
  if (sequence->stagingFd < 0 || sequence->asideFd >= 0) return true;
  std::string pattern = sequence->dir + "/frames.old-XXXXXX";
  std::vector<char> aside(pattern.begin(), pattern.end());
  aside.push_back('\0');
  if (!mkdtemp(aside.data())) {
    *why = failure(sequence->dir, errno);
    return false;
  }
  sequence->asidePath = aside.data();
  sequence->asideFd = open(aside.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (sequence->asideFd >= 0) return true;
  *why = failure(sequence->dir, errno);
  rmdir(aside.data());
  sequence->asidePath.clear();
  return false;
}

// Each frame takes two renames: the old file goes aside, then the new one comes in from staging.
// `reached` and `placed` record how far that got, and takeBackFrames relies on them to undo it.
bool putFramesInPlace(FrameSequence* sequence, std::string* why) {
  if (sequence->stagingFd < 0) return true;
  if (!makeAsideFolder(sequence, why)) return false;
  int error = 0;
  char name[32];
  for (long frame = 1; error == 0 && frame <= sequence->frames; ++frame) {
    frameName(frame, name);
    struct stat old;
    if (fstatat(sequence->dirFd, name, &old, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISDIR(old.st_mode)) {
        error = EISDIR;  // someone's folder: not ours to move, nor to remove
        break;
      }
      // Done while the old frame is still in DIR to be read, and on the staged file, so the new
      // one already has its mode when it appears.
      keepModeOfReplaced(*sequence, name);
      // Raised before the old frame moves, so that a failure between the two renames still brings
      // it back. If frame 3 fails to go in after its old one went aside, reached is 3 and placed
      // is 2: new frames 1 and 2 go back, old frames 1 to 3 return.
      sequence->reached = frame;
      passKillPoint();
      if (renameat(sequence->dirFd, name, sequence->asideFd, name) != 0) error = errno;
    } else if (errno != ENOENT) {
      error = errno;
    }
    if (error == 0) passKillPoint();
    if (error == 0 && renameat(sequence->stagingFd, name, sequence->dirFd, name) != 0) error = errno;
    if (error == 0) sequence->placed = sequence->reached = frame;
  }
  if (error == 0) return true;
  *why = writeFailure(sequence->dir + "/" + name, error);
  takeBackFrames(sequence);
  return false;
}

void takeBackFrames(FrameSequence* sequence) {
  for (long frame = 1; frame <= sequence->reached; ++frame) {
    char name[32];
    frameName(frame, name);
    // The new frame must leave before the old one returns, or the second rename would overwrite
    // it.
    if (frame <= sequence->placed) renameat(sequence->dirFd, name, sequence->stagingFd, name);
    // Where there was no old frame this rename finds nothing, and its failure is ignored.
    if (sequence->asideFd >= 0) renameat(sequence->asideFd, name, sequence->dirFd, name);
  }
  // Zeroed so that a second call, such as the one in discardFrames, moves nothing.
  sequence->placed = sequence->reached = 0;
  if (sequence->asideFd >= 0) close(sequence->asideFd);
  // rmdir takes only an empty folder, so an old frame that could not be moved back stays in it.
  if (!sequence->asidePath.empty()) rmdir(sequence->asidePath.c_str());
  sequence->asideFd = -1;
  sequence->asidePath.clear();
}

void dropOldFrames(FrameSequence* sequence) {
  if (sequence->asideFd >= 0) {
    for (long frame = 1; frame <= sequence->reached; ++frame) {
      char name[32];
      frameName(frame, name);
      passKillPoint();
      // Frames that replaced nothing have no file here, and the failed unlink is ignored.
      unlinkat(sequence->asideFd, name, 0);
    }
    close(sequence->asideFd);
  }
  if (!sequence->asidePath.empty()) rmdir(sequence->asidePath.c_str());
  sequence->asideFd = -1;
  sequence->asidePath.clear();
  sequence->placed = sequence->reached = 0;
  // With the count at 0 and madeDir false, a later discardFrames only closes the descriptors and
  // removes the staging folder, leaving DIR and its frames.
  sequence->frames = 0;       // they are DIR's now
  sequence->madeDir = false;  // it holds the run's frames
}

void discardFrames(FrameSequence* sequence) {
  // Frames already in DIR must return to staging first, as the loop below deletes them only there.
  takeBackFrames(sequence);
  if (sequence->stagingFd >= 0) {
    for (long frame = 1; frame <= sequence->frames; ++frame) {
      char name[32];
      frameName(frame, name);
      unlinkat(sequence->stagingFd, name, 0);
    }
    close(sequence->stagingFd);
  }
  if (!sequence->stagingPath.empty()) rmdir(sequence->stagingPath.c_str());
  if (sequence->dirFd >= 0) close(sequence->dirFd);
  // Comes after the staging folder has gone, since that lies inside DIR and rmdir needs it empty;
  // DIR also stays if anything else is in it.
  if (sequence->madeDir) rmdir(sequence->dir.c_str());
  sequence->stagingFd = sequence->dirFd = -1;
  sequence->stagingPath.clear();
  sequence->frames = 0;
  sequence->madeDir = false;
}

// Works from the folders alone, with no FrameSequence: where each file lies tells how far the
// moves had got.
void settleKilledFrames(int dirFd, const std::string& staging, const std::string& aside, long frames,
                        bool finish) {
  int stagingFd = openat(dirFd, staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  int asideFd = openat(dirFd, aside.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  for (long frame = 1; frame <= frames; ++frame) {
    char name[32];
    frameName(frame, name);
    struct stat waiting;
    // A frame gone from staging has been renamed into DIR. If the staging folder cannot be opened
    // nothing shows which frames are new, so none counts as moved and none is deleted from DIR.
    bool moved = stagingFd >= 0 && fstatat(stagingFd, name, &waiting, AT_SYMLINK_NOFOLLOW) != 0;
    if (!finish) {
      // Undone: a new frame in DIR goes, and the old one it replaced comes back.
      if (moved) unlinkat(dirFd, name, 0);
      // With 5 frames and a kill between the two renames of frame 3, new frames 1 and 2 are
      // deleted from DIR, old frames 1 to 3 come back, and 4 and 5 in DIR are not touched.
      if (asideFd >= 0) renameat(asideFd, name, dirFd, name);
    }
    // When undoing, this clears the frames that never left staging.
    if (stagingFd >= 0) unlinkat(stagingFd, name, 0);
    if (asideFd >= 0) unlinkat(asideFd, name, 0);
  }
  if (stagingFd >= 0) close(stagingFd);
  if (asideFd >= 0) close(asideFd);
  // Both folders must be empty by now, as AT_REMOVEDIR removes no other kind.
  unlinkat(dirFd, staging.c_str(), AT_REMOVEDIR);
  unlinkat(dirFd, aside.c_str(), AT_REMOVEDIR);
}
