// Turning a fuzzer's bytes into what the parsers read: one C string, or an
// argv split at NUL bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

inline std::string fuzzText(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  return text.substr(0, text.find('\0'));
}

struct FuzzArguments {
  std::vector<std::string> words;
  std::vector<char*> argv;

  FuzzArguments(const uint8_t* data, size_t size) {
    words.push_back("wisps");
    std::string all(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start <= all.size();) {
      size_t end = all.find('\0', start);
      if (end == std::string::npos) end = all.size();
      words.push_back(all.substr(start, end - start));
      start = end + 1;
    }
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(argv.size()) - 1; }
};

// A broken promise of a parser is a crash the fuzzer keeps.
inline void fuzzCheck(bool holds) {
  if (!holds) std::abort();
}
