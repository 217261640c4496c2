// Output paths, checked up front and written without partial results.
#include "platform/headless/output_file.h"

#include "platform/posix/message_text.h"
#include "platform/headless/png_writer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string failure(const std::string& path, int error) {
  return "cannot write " + printable(path) + ": " + std::strerror(error);
}

std::string parentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path finally names: symlinks followed, so the link stays.
std::string resolvedPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return resolved;
  return path;  // missing (or a dangling link): made where it is written
}

bool openTemporary(OutputFile* output, std::string* why) {
  std::string pattern = output->finalPath + ".partial-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    *why = failure(output->shownPath, errno);
    return false;
  }
  output->tempPath = name.data();
  output->file = fdopen(fd, "wb");
  if (output->file) return true;
  *why = failure(output->shownPath, errno);
  close(fd);
  unlink(output->tempPath.c_str());
  output->tempPath.clear();
  return false;
}

// mkstemp makes a private file; the picture gets the mode the file it
// replaces had, or what a plain create gives.
void giveFinalPermissions(const OutputFile& output) {
  int fd = fileno(output.file);
  if (output.keepsMode) {
    if (fchown(fd, output.owner, output.group) != 0) {
      // Not ours to give away: the mode still carries over.
    }
    fchmod(fd, output.mode);
    return;
  }
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
}

bool writeAndClose(OutputFile* output, FILE* file, const OutputContent& content, bool closeIt,
                   std::string* why) {
  int error = 0;
  bool written = content.write(file, content.what, &error);
  if (closeIt) {
    errno = 0;
    if (std::fclose(file) != 0 && written) {
      written = false;
      error = errno;
    }
  }
  if (written) return true;
  *why = error ? failure(output->shownPath, error) : "cannot encode the picture";
  return false;
}

bool commitReplacement(OutputFile* output, const OutputContent& content, std::string* why) {
  giveFinalPermissions(*output);
  FILE* file = output->file;
  output->file = nullptr;
  if (!writeAndClose(output, file, content, true, why)) {
    unlink(output->tempPath.c_str());
    output->tempPath.clear();
    return false;
  }
  if (std::rename(output->tempPath.c_str(), output->finalPath.c_str()) != 0) {
    *why = failure(output->shownPath, errno);
    unlink(output->tempPath.c_str());
    output->tempPath.clear();
    return false;
  }
  output->tempPath.clear();
  return true;
}

bool commitDirect(OutputFile* output, const OutputContent& content, std::string* why) {
  // A FIFO waits here for its reader; a stop signal cuts the wait short.
  int fd = open(output->finalPath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!file) {
    *why = failure(output->shownPath, errno);
    if (fd >= 0) close(fd);
    return false;
  }
  return writeAndClose(output, file, content, true, why);
}

struct PngPicture {
  int width;
  int height;
  const uint8_t* rgba;
};

bool writePngPicture(FILE* file, const void* what, int* error) {
  const PngPicture* picture = static_cast<const PngPicture*>(what);
  return writePng(file, picture->width, picture->height, picture->rgba, error);
}

}  // namespace

bool prepareOutput(const std::string& path, OutputFile* output, std::string* why) {
  *output = OutputFile{};
  output->shownPath = path;
  if (path == "-") {
    output->kind = OutputKind::StandardOutput;
    return true;
  }
  output->finalPath = resolvedPath(path);
  struct stat info;
  if (stat(output->finalPath.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      *why = failure(path, EISDIR);
      return false;
    }
    if (!S_ISREG(info.st_mode)) {
      output->kind = OutputKind::WriteDirectly;
      if (access(output->finalPath.c_str(), W_OK) == 0) return true;
      *why = failure(path, errno);
      return false;
    }
    output->keepsMode = true;
    output->mode = info.st_mode & 07777;
    output->owner = info.st_uid;
    output->group = info.st_gid;
  }
  return openTemporary(output, why);
}

bool commitContent(OutputFile* output, const OutputContent& content, std::string* why) {
  switch (output->kind) {
    case OutputKind::StandardOutput:
      return writeAndClose(output, stdout, content, false, why);
    case OutputKind::WriteDirectly:
      return commitDirect(output, content, why);
    case OutputKind::ReplaceFile:
      return commitReplacement(output, content, why);
  }
  return false;
}

bool commitOutput(OutputFile* output, int width, int height, const uint8_t* rgbaBottomUp,
                  std::string* why) {
  PngPicture picture{width, height, rgbaBottomUp};
  return commitContent(output, OutputContent{writePngPicture, &picture}, why);
}

void discardOutput(OutputFile* output) {
  if (output->file) std::fclose(output->file);
  output->file = nullptr;
  if (!output->tempPath.empty()) unlink(output->tempPath.c_str());
  output->tempPath.clear();
}

bool checkSequenceDir(const std::string& dir, std::string* why) {
  struct stat info;
  std::string existing = stat(dir.c_str(), &info) == 0 ? dir : parentOf(dir);
  if (existing != dir && stat(existing.c_str(), &info) != 0) {
    *why = "cannot write frames into " + printable(dir) + ": " + std::strerror(errno);
    return false;
  }
  int error = !S_ISDIR(info.st_mode) ? ENOTDIR : access(existing.c_str(), W_OK | X_OK) != 0 ? errno : 0;
  if (error == 0) return true;
  *why = "cannot write frames into " + printable(dir) + ": " + std::strerror(error);
  return false;
}

bool createSequenceDir(const std::string& dir, std::string* why) {
  if (mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST) return true;
  *why = "cannot write frames into " + printable(dir) + ": " + std::strerror(errno);
  return false;
}
