// An output's writes that need nothing but the record: into an open file,
// into a device or FIFO as it is, to standard output; and its clean-up.
#include "platform/headless/output_record.h"

#include "platform/non_windows/message_text.h"
#include "platform/non_windows/stop_signals.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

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

WriteEnd writeWhereItIs(OutputFile* output, const OutputContent& content, std::string* why) {
  if (output->kind == OutputKind::StandardOutput)
    return writeContent(stdout, content, false, output->shownPath, why);
  return writeDirectly(output, content, why);
}

void discardOutput(OutputFile* output) {
  if (output->streamFd >= 0) close(output->streamFd);
  output->streamFd = -1;
  if (!output->tempPath.empty()) unlink(output->tempPath.c_str());
  output->tempPath.clear();
}
