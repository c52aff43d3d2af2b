// Calling convention, symbol export and parameter-block word helpers shared
// by the library, its platform stand-ins and hosts.
#pragma once
#include <cstdint>
#include <cstring>

#if defined(__i386__)
#define ZR_STDCALL __attribute__((stdcall))
#else
#define ZR_STDCALL
#endif

#define ZR_EXPORT __attribute__((visibility("default")))

// Parameter blocks are arrays of 32-bit words. A pointer is one word on the
// 32-bit target; these are the only conversions between the two.
template <typename T>
inline T* ZrWordToPtr(uint32_t w) {
  static_assert(sizeof(void*) == sizeof(uint32_t), "32-bit target expected");
  return reinterpret_cast<T*>(static_cast<uintptr_t>(w));
}
inline uint32_t ZrPtrToWord(const void* p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
// A double kept in two consecutive words.
inline double ZrWordsToDouble(const uint32_t* w) {
  double d;
  std::memcpy(&d, w, sizeof d);
  return d;
}
inline void ZrDoubleToWords(double d, uint32_t* w) { std::memcpy(w, &d, sizeof d); }
