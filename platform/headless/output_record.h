// What the headless outputs share, beneath every way they are written: the
// record of one output, how its writing ended, a writer with what it
// writes, and the writes and the clean-up that need nothing else.
#pragma once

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

/// What goes into an output: a writer and what it writes. The writer
/// flushes and gives the errno of a failed write (0 when encoding failed).
struct OutputContent {
  bool (*write)(FILE* file, const void* what, int* writeError);
  const void* what;
};

/// Why writing to `shownPath` failed with `error`, on one line.
std::string writeFailure(const std::string& shownPath, int error);
/// Whether a failed write was a stop signal cutting it short.
bool cutShortByStop(int error);
/// Writes the content to `file` (closing it when asked), telling a stop
/// from a failure; the failure's reason names `shownPath`.
WriteEnd writeContent(FILE* file, const OutputContent& content, bool closeIt,
                      const std::string& shownPath, std::string* why);
/// An output that is not replaced (a device, FIFO or standard output):
/// the content written where it is.
WriteEnd writeWhereItIs(OutputFile* output, const OutputContent& content, std::string* why);
/// Drops a temporary file that was not put in place, and a stream's file.
void discardOutput(OutputFile* output);
