// The animation's output, written while the run goes on: an unnamed file
// beside the one it replaces (or in TMPDIR for anything else), named or
// copied where it goes once the run is done.
#include "platform/headless/output_stream.h"

#include "platform/headless/path_parts.h"
#include "platform/headless/replacement_file.h"
#include "platform/non_windows/message_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool unnamedFilesUnsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

std::string scratchFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir && dir[0] ? dir : "/tmp";
}

bool outOfRoom(int error) { return error == ENOSPC || error == EDQUOT; }

// Writes what a stream holds, from its start, into `file`.
bool copyStream(FILE* file, const void* what, int* writeError) {
  int fd = *static_cast<const int*>(what);
  char chunk[1 << 16];
  *writeError = 0;
  for (off_t at = 0;;) {
    ssize_t got = pread(fd, chunk, sizeof chunk, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *writeError = errno;
      return false;
    }
    if (got == 0) break;
    errno = 0;
    if (std::fwrite(chunk, 1, static_cast<size_t>(got), file) != static_cast<size_t>(got)) {
      *writeError = errno ? errno : EIO;
      return false;
    }
    at += got;
  }
  errno = 0;
  if (std::fflush(file) == 0) return true;
  *writeError = errno ? errno : EIO;
  return false;
}

}  // namespace

bool openStream(OutputFile* output, std::string* why) {
  std::string dir = output->kind == OutputKind::ReplaceFile ? folderOf(output->finalPath) : scratchFolder();
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && unnamedFilesUnsupported(errno)) {
    // Without unnamed files: a file to replace is written under its
    // temporary name from the start; anything else is unlinked at once.
    std::string name;
    fd = makeTemporary(output->kind == OutputKind::ReplaceFile ? output->finalPath : dir + "/wisps.webp", &name);
    if (fd >= 0 && output->kind == OutputKind::ReplaceFile) {
      output->tempPath = name;
    } else if (fd >= 0) {
      unlink(name.c_str());
    }
  }
  if (fd < 0) {
    *why = writeFailure(output->shownPath, errno);
    if (output->kind != OutputKind::ReplaceFile) *why += " (its frames wait in " + printable(dir) + ")";
    return false;
  }
  output->streamFd = fd;
  return true;
}

WriteEnd writeStreamed(OutputFile* output, std::string* why) {
  int fd = output->streamFd;
  output->streamFd = -1;
  WriteEnd end = WriteEnd::Written;
  if (output->kind != OutputKind::ReplaceFile) {
    end = writeWhereItIs(output, OutputContent{copyStream, &fd}, why);
  } else {
    giveFinalPermissions(fd, output->finalPath);
    int error = 0;
    if (!output->tempPath.empty() || nameUnnamed(fd, output->finalPath, &output->tempPath, &error)) {
      // named: it waits for putInPlace
    } else if (outOfRoom(error)) {
      *why = writeFailure(output->shownPath, error);
      end = WriteEnd::Failed;
    } else {
      // No way to name it here (no /proc, say): a named copy does as well.
      end = writeReplacement(output, OutputContent{copyStream, &fd}, why);
    }
  }
  if (close(fd) != 0 && end == WriteEnd::Written) {
    *why = writeFailure(output->shownPath, errno);
    end = WriteEnd::Failed;
  }
  if (end != WriteEnd::Written) discardOutput(output);
  return end;
}
