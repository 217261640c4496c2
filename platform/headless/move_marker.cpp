// DIR/.wisps-moves and DIR/.wisps-moves-done: written, renamed, read back
// by the next run. Fields end in NUL, so any name a path can have fits.
#include "platform/headless/move_marker.h"

#include "platform/headless/path_parts.h"
#include "platform/non_windows/message_text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char kUndo[] = ".wisps-moves";
const char kFinish[] = ".wisps-moves-done";
const char kWriting[] = ".wisps-moves.new";
const char kHead[] = "wisps-moves 1";

// A path the next run can find from any working directory.
std::string absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char here[PATH_MAX];
  return getcwd(here, sizeof here) ? std::string(here) + "/" + path : path;
}

std::string nameIn(const std::string& path) { return path.substr(nameStart(path)); }

bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// A file of a killed run: its temporary one was renamed over the final
// one once it is gone.
void settleFile(const std::string& final, const std::string& temp, const std::string& kept, bool hadOld,
                bool finish) {
  bool placed = !exists(temp);
  if (!placed) unlink(temp.c_str());
  if (finish || !placed) {
    if (!kept.empty()) unlink(kept.c_str());
  } else if (!kept.empty() && exists(kept)) {
    std::rename(kept.c_str(), final.c_str());
  } else if (!hadOld) {
    unlink(final.c_str());
  }  // else an old file that could not be kept (no hard links): the new one stays
}

// What a record may name: folders of this run's own inside DIR, and beside
// each final file, temporary names made from it. A record that names
// anything else, or that another user wrote, is not acted on.
bool ownFolder(const std::string& name, const char* prefix) {
  return name.compare(0, std::strlen(prefix), prefix) == 0 && name.find('/') == std::string::npos;
}

bool besideFinal(const std::string& final, const std::string& other) {
  return other.empty() || (folderOf(other) == folderOf(final) && nameIn(other).find(".partial-") != std::string::npos);
}

bool recordSound(const std::vector<std::string>& fields) {
  long frames = std::atol(fields[1].c_str());
  if (frames < 0 || frames > 100000000 || !ownFolder(fields[2], "frames.partial-") ||
      !ownFolder(fields[3], "frames.old-"))
    return false;
  for (size_t at = 4; at + 4 <= fields.size(); at += 4)
    if (fields[at].empty() || fields[at][0] != '/' || fields[at + 1].empty() ||
        !besideFinal(fields[at], fields[at + 1]) || !besideFinal(fields[at], fields[at + 2]))
      return false;
  return true;
}

bool readRecord(int dirFd, const char* name, std::vector<std::string>* fields) {
  int fd = openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
    close(fd);
    return false;
  }
  std::string text;
  char chunk[4096];
  for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(got));
  close(fd);
  for (size_t at = 0, end; (end = text.find('\0', at)) != std::string::npos; at = end + 1)
    fields->push_back(text.substr(at, end - at));
  // A whole record: its head, frames, two folders, files of four fields, its end.
  if (fields->size() >= 5 && (*fields)[0] == kHead && fields->back() == "end" && (fields->size() - 5) % 4 == 0) {
    fields->pop_back();
    if (recordSound(*fields)) return true;
  }
  fields->clear();
  return false;
}

}  // namespace

bool recordMoves(const FrameSequence& sequence, const OutputFile* const* files, int count,
                 std::string* why) {
  if (sequence.stagingFd < 0 || sequence.asidePath.empty()) return true;
  std::string text;
  auto field = [&text](const std::string& value) { text.append(value).push_back('\0'); };
  field(kHead);
  field(std::to_string(sequence.frames));
  field(nameIn(sequence.stagingPath));
  field(nameIn(sequence.asidePath));
  for (int i = 0; i < count; ++i) {
    if (files[i]->tempPath.empty()) continue;
    field(absolute(files[i]->finalPath));
    field(absolute(files[i]->tempPath));
    field(absolute(files[i]->keptPath));
    field(files[i]->keptPath.empty() ? "0" : "1");
  }
  field("end");
  int fd = openat(sequence.dirFd, kWriting, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  bool written = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  int error = errno;
  if (fd >= 0 && close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && renameat(sequence.dirFd, kWriting, sequence.dirFd, kUndo) == 0) return true;
  if (written) error = errno;
  unlinkat(sequence.dirFd, kWriting, 0);
  *why = "cannot write frames into " + printable(sequence.dir) + ": " + std::strerror(error);
  return false;
}

void commitMoves(const FrameSequence& sequence) {
  if (sequence.dirFd >= 0) renameat(sequence.dirFd, kUndo, sequence.dirFd, kFinish);
}

void forgetMoves(const FrameSequence& sequence) {
  if (sequence.dirFd < 0) return;
  unlinkat(sequence.dirFd, kUndo, 0);
  unlinkat(sequence.dirFd, kFinish, 0);
}

void settleKilledMoves(const std::string& dir) {
  int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  std::vector<std::string> fields;
  bool finish = readRecord(dirFd, kFinish, &fields);
  if (!finish) {
    fields.clear();
    // A record still being written when the run was killed: nothing had
    // moved, so undoing it only removes what waited.
    if (!readRecord(dirFd, kUndo, &fields)) {
      fields.clear();
      readRecord(dirFd, kWriting, &fields);
    }
  }
  if (!fields.empty()) {
    settleKilledFrames(dirFd, fields[2], fields[3], std::atol(fields[1].c_str()), finish);
    for (size_t at = 4; at + 4 <= fields.size(); at += 4)
      settleFile(fields[at], fields[at + 1], fields[at + 2], fields[at + 3] == "1", finish);
    report(printable(dir) + ": a run killed while putting its files in place; " +
           (finish ? "its moves finished, its files kept" : "its moves undone, the old files back"));
  }
  for (const char* name : {kFinish, kUndo, kWriting}) unlinkat(dirFd, name, 0);
  close(dirFd);
}
