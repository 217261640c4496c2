// Where a picture goes. A regular file (or the one a symlink names) is
// replaced atomically: written beside it and renamed over it, keeping its
// permission bits and owner. A device, FIFO or socket is written directly,
// never replaced. "-" is standard output. Everything that can be checked is
// checked before the first frame is rendered.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>

enum class OutputKind { ReplaceFile, WriteDirectly, StandardOutput };

struct OutputFile {
  std::string shownPath;  // as given, for messages
  OutputKind kind = OutputKind::ReplaceFile;
  std::string finalPath;  // what is replaced or opened
  std::string tempPath;   // ReplaceFile: the file being written, until renamed
  FILE* file = nullptr;
  bool keepsMode = false;  // an existing file's mode and owner carry over
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

/// Checks the path and, for a file to replace, opens its temporary file.
/// False with one line of reason (including strerror) otherwise.
bool prepareOutput(const std::string& path, OutputFile* output, std::string* why);
/// What goes into an output: a writer and what it writes. The writer
/// flushes and gives the errno of a failed write (0 when encoding failed).
struct OutputContent {
  bool (*write)(FILE* file, const void* what, int* writeError);
  const void* what;
};

/// Writes the content and puts it in place. False with a reason.
bool commitContent(OutputFile* output, const OutputContent& content, std::string* why);
/// Writes the picture as a PNG and puts it in place. False with a reason.
bool commitOutput(OutputFile* output, int width, int height, const uint8_t* rgbaBottomUp,
                  std::string* why);
/// Drops what prepareOutput made, if it is still there.
void discardOutput(OutputFile* output);

/// Whether `dir` can take frames: an existing writable directory, or a
/// missing one whose parent is. Creates nothing. False with a reason.
bool checkSequenceDir(const std::string& dir, std::string* why);
/// Creates the directory checked above, if it is missing.
bool createSequenceDir(const std::string& dir, std::string* why);
