// Output paths, checked up front and written without partial results.
#include "platform/headless/output_file.h"

#include "platform/headless/png_writer.h"
#include "platform/non_windows/message_text.h"
#include "platform/non_windows/stop_signals.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string directoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where the path finally leads: a symbolic link in the last component is
// followed, even one whose target is missing, so the link stays and its
// target is what gets written. Links higher up are the kernel's business.
bool followLinks(const std::string& path, std::string* target, int* error) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    char named[PATH_MAX];
    ssize_t length = readlink(at.c_str(), named, sizeof named - 1);
    if (length < 0) {  // not a link, or not there: this is the file
      *target = at;
      return true;
    }
    named[length] = '\0';
    at = named[0] == '/' ? std::string(named) : directoryOf(at) + "/" + named;
  }
  *error = ELOOP;
  return false;
}

size_t nameStart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// The longest name the folder of `path` takes.
size_t longestName(const std::string& path) {
  long limit = pathconf(directoryOf(path).c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
}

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

// A new private file beside the final one: its descriptor, or -1 with errno.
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

// A name beside `finalPath` that nothing has: made by mkstemp, then freed.
bool freeName(const std::string& finalPath, std::string* name) {
  int fd = makeTemporary(finalPath, name);
  if (fd < 0) return false;
  close(fd);
  unlink(name->c_str());
  return true;
}

// What link(2) says on a file system without hard links (FAT, some FUSE).
bool linksUnsupported(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

bool unnamedFilesUnsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

std::string scratchFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir && dir[0] ? dir : "/tmp";
}

// Gives the unnamed file `fd` a free temporary name beside `finalPath`;
// false with the errno otherwise.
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

WriteEnd writeDirectly(OutputFile* output, const OutputContent& content, std::string* why) {
  // A FIFO waits here for its reader; a stop signal cuts the wait short.
  int fd = open(output->finalPath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!file) {
    int error = errno;
    if (fd >= 0) close(fd);
    if (cutShortByStop(error)) return WriteEnd::Stopped;
    *why = writeFailure(output->shownPath, error);
    return WriteEnd::Failed;
  }
  return writeContent(file, content, true, output->shownPath, why);
}

}  // namespace

std::string writeFailure(const std::string& shownPath, int error) {
  return "cannot write " + printable(shownPath) + ": " + std::strerror(error);
}

bool cutShortByStop(int error) { return error == EINTR && stopRequested(); }

WriteEnd writeContent(FILE* file, const OutputContent& content, bool closeIt,
                      const std::string& shownPath, std::string* why) {
  int error = 0;
  bool written = content.write(file, content.what, &error);
  if (closeIt) {
    errno = 0;
    if (std::fclose(file) != 0 && written) {
      written = false;
      error = errno;
    }
  }
  if (written) return WriteEnd::Written;
  if (cutShortByStop(error)) return WriteEnd::Stopped;
  *why = error ? writeFailure(shownPath, error) : "cannot encode the picture";
  return WriteEnd::Failed;
}

bool writePngPicture(FILE* file, const void* what, int* error) {
  const PngPicture* picture = static_cast<const PngPicture*>(what);
  return writePng(file, picture->width, picture->height, picture->rgba, error);
}

bool prepareOutput(const std::string& path, OutputFile* output, std::string* why) {
  *output = OutputFile{};
  output->shownPath = path;
  if (path == "-") {
    output->kind = OutputKind::StandardOutput;
    return true;
  }
  int error = 0;
  if (!followLinks(path, &output->finalPath, &error)) {
    *why = writeFailure(path, error);
    return false;
  }
  struct stat info;
  if (stat(output->finalPath.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      *why = writeFailure(path, EISDIR);
      return false;
    }
    if (!S_ISREG(info.st_mode)) {
      output->kind = OutputKind::WriteDirectly;
      if (access(output->finalPath.c_str(), W_OK) == 0) return true;
      *why = writeFailure(path, errno);
      return false;
    }
  }
  // The temporary name always fits: the name itself must.
  if (output->finalPath.size() - nameStart(output->finalPath) > longestName(output->finalPath)) {
    *why = writeFailure(path, ENAMETOOLONG);
    return false;
  }
  // The real temporary file is made when the picture is written: a death
  // no handler sees (SIGKILL, a crash) before then leaves nothing behind.
  std::string trial;
  int fd = makeTemporary(output->finalPath, &trial);
  if (fd < 0) {
    *why = writeFailure(path, errno);
    return false;
  }
  close(fd);
  unlink(trial.c_str());
  return true;
}

WriteEnd writeOutput(OutputFile* output, const OutputContent& content, std::string* why) {
  switch (output->kind) {
    case OutputKind::StandardOutput:
      return writeContent(stdout, content, false, output->shownPath, why);
    case OutputKind::WriteDirectly:
      return writeDirectly(output, content, why);
    case OutputKind::ReplaceFile:
      return writeReplacement(output, content, why);
  }
  return WriteEnd::Failed;
}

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

bool openStream(OutputFile* output, std::string* why) {
  std::string dir = output->kind == OutputKind::ReplaceFile ? directoryOf(output->finalPath) : scratchFolder();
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
    end = writeOutput(output, OutputContent{copyStream, &fd}, why);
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
