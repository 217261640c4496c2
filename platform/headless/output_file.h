// Where a picture goes. A regular file (or the one a symlink names, the link
// kept) is replaced atomically: written beside it and renamed over it,
// keeping its permission bits and owner. A device, FIFO or socket is written
// directly, never replaced. "-" is standard output. Everything that can be
// checked is checked before the first frame, leaving nothing behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

enum class OutputKind { ReplaceFile, WriteDirectly, StandardOutput };

/// How writing an output ended: a stop signal cuts a blocked write short.
enum class WriteEnd { Written, Failed, Stopped };

struct OutputFile {
  std::string shownPath;  // as given, for messages
  OutputKind kind = OutputKind::ReplaceFile;
  std::string finalPath;  // what is replaced or opened: the path, its last links followed
  std::string tempPath;   // ReplaceFile: the written file, until it is put in place
  int streamFd = -1;      // a streamed output: the file it is written into meanwhile
  std::string keptPath;   // the old file, kept under a second name until the run is done
  bool placed = false;    // put in place
  bool canTakeBack = true;  // false: it replaced an old file that could not be kept
};

/// Checks the path; for a file to replace, that a file can be made beside
/// it (the trial file is removed at once). False with one line of reason
/// (including strerror) otherwise.
bool prepareOutput(const std::string& path, OutputFile* output, std::string* why);

/// What goes into an output: a writer and what it writes. The writer
/// flushes and gives the errno of a failed write (0 when encoding failed).
struct OutputContent {
  bool (*write)(FILE* file, const void* what, int* writeError);
  const void* what;
};

/// A picture for writePngPicture: RGBA, bottom row first.
struct PngPicture {
  int width;
  int height;
  const uint8_t* rgba;
};
bool writePngPicture(FILE* file, const void* picture, int* writeError);

/// A file to replace is written to its temporary file, which waits for
/// putInPlace; anything else is written where it is. Not Written: the
/// reason is in `why` (for Failed), nothing is left.
WriteEnd writeOutput(OutputFile* output, const OutputContent& content, std::string* why);
/// Why writing to `shownPath` failed with `error`, on one line.
std::string writeFailure(const std::string& shownPath, int error);
/// Writes the content to `file` (closing it when asked), telling a stop
/// from a failure; the failure's reason names `shownPath`.
WriteEnd writeContent(FILE* file, const OutputContent& content, bool closeIt,
                      const std::string& shownPath, std::string* why);
/// Whether a failed write was a stop signal cutting it short.
bool cutShortByStop(int error);
