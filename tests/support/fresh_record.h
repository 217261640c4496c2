// Whether a record holds what a value-initialised one of its kind holds,
// byte for byte: so a reset test fails for a field added later and not
// reset, without naming the fields. Padding is told apart as the bytes that
// value-initialisation leaves as the storage had them (two storages, filled
// differently).
#pragma once

#include <cstring>
#include <new>

template <class T>
bool sameAsFresh(const T& record) {
  alignas(T) static unsigned char zeros[sizeof(T)];  // static: records can be large
  alignas(T) static unsigned char ones[sizeof(T)];
  std::memset(zeros, 0x00, sizeof zeros);
  std::memset(ones, 0xff, sizeof ones);
  new (zeros) T{};
  new (ones) T{};
  const unsigned char* held = reinterpret_cast<const unsigned char*>(&record);
  for (size_t i = 0; i < sizeof(T); ++i)
    if (zeros[i] == ones[i] && held[i] != zeros[i]) return false;
  return true;
}
