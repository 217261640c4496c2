// Output paths, checked up front, and a picture written to one: a file
// beside the one it replaces, or a device, FIFO or standard output as it is.
#include "platform/headless/output_file.h"

#include "platform/headless/path_parts.h"
#include "platform/headless/png_writer.h"
#include "platform/headless/replacement_file.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    at = named[0] == '/' ? std::string(named) : folderOf(at) + "/" + named;
  }
  *error = ELOOP;
  return false;
}

}  // namespace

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
  if (output->kind == OutputKind::ReplaceFile) return writeReplacement(output, content, why);
  return writeWhereItIs(output, content, why);
}
