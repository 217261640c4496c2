// What the program says on stderr and stdout: one line each, with the text
// the user gave shown safely.
#pragma once

#include <string>

/// The text with control characters and backslashes written as escapes
/// (\n, \t, \\, \xNN), so an echoed argument keeps a message on one line.
std::string printable(const std::string& text);
/// "wisps: <message>" on stderr.
void report(const std::string& message);
/// Flushes stdout; false, after a report with the reason, when what was
/// written could not be.
bool finishStandardOutput();
