// Parameter blocks of the library's C entry as the host builds them: arrays
// of 32-bit words, word 0 the block size and word 1 the file handle.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zrwin/zrabi.h"

extern "C" int ZR_STDCALL Zrfl_Entry(int command, uint32_t* block);

namespace zrview {

enum Command : int {
  kStart = 1, kStop = 2, kOpen = 3, kClose = 4, kFileKind = 5,
  kPrepareOutput = 17, kDecode = 18, kGetSettings = 23,
  kSubImageInfo = 33, kDecodeSubImage = 34, kSubImageCount = 37, kImageInfo = 49,
  kPropertyIds = 81, kProperty = 82, kOutputGeometry = 273, kSetSettings = 279,
  kSubImageGeometry = 289,
};

enum : uint32_t {
  kInterfaceVersion = 0x04000000u,
  kSourcePath = 1,
  kDecodeOptions = 1,      // settings sub-code: quality, decode scale, output mode
  kDecodeOptionsSize = 20,
};

// A zeroed block of n words whose word 0 is its size and word 1 the handle.
class Block {
 public:
  explicit Block(size_t words, uint32_t handle = 0) : m_w(words, 0) {
    m_w[0] = static_cast<uint32_t>(words * sizeof(uint32_t));
    if (words > 1) m_w[1] = handle;
  }
  uint32_t& operator[](size_t i) { return m_w[i]; }
  uint32_t operator[](size_t i) const { return m_w[i]; }
  uint32_t* Data() { return m_w.data(); }
  int Run(int command) { return Zrfl_Entry(command, m_w.data()); }

 private:
  std::vector<uint32_t> m_w;
};

// Output description of commands 17, 33 and 49 (words 3 to 9).
struct OutputInfo {
  uint32_t width = 0, height = 0, bytesPerSample = 0, channelCode = 0;
  double resolution = 0.0;

  // Channels the buffer holds per pixel for the channel code.
  uint32_t Channels() const {
    switch (channelCode) {
      case 2: return 1;
      case 4: case 0x22: return 4;
      default: return 3;
    }
  }
  uint32_t PixelBytes() const { return Channels() * bytesPerSample; }
  static OutputInfo FromBlock(const Block& b, bool withResolution) {
    OutputInfo o;
    o.width = b[3];
    o.height = b[4];
    o.bytesPerSample = b[5];
    o.channelCode = b[6];
    if (withResolution) {
      uint32_t w[2] = {b[8], b[9]};
      o.resolution = ZrWordsToDouble(w);
    }
    return o;
  }
};

// Command 3 on a path: the path pointer is word 3; word 1 receives the handle.
inline int OpenPath(const std::string& path, uint32_t* handle) {
  Block b(5);
  b[2] = kSourcePath;
  b[3] = ZrPtrToWord(path.c_str());
  b[4] = 0;
  int rc = b.Run(kOpen);
  *handle = b[1];
  return rc;
}

inline int CloseFile(uint32_t handle) {
  Block b(2, handle);
  return b.Run(kClose);
}

// Command 1 letting the library create the manager: the location holds null.
inline int StartLibrary(void** manager, uint32_t* budget) {
  Block b(4 + 65);
  b[1] = kInterfaceVersion;
  b[2] = 0;
  b[3] = ZrPtrToWord(manager);
  int rc = b.Run(kStart);
  *budget = b[2];
  return rc;
}

inline int StopLibrary() {
  Block b(2);
  return b.Run(kStop);
}

// The decode-options sub-record of commands 23 and 279, field by field.
struct DecodeOptions {
  uint32_t quality = 0, scale = 1, outputMode = 1;

  void Encode(uint8_t* rec) const {
    std::memset(rec, 0, kDecodeOptionsSize);
    uint32_t size = kDecodeOptionsSize;
    std::memcpy(rec, &size, 4);
    rec[4] = 1;
    std::memcpy(rec + 8, &quality, 4);
    std::memcpy(rec + 12, &scale, 4);
    std::memcpy(rec + 16, &outputMode, 4);
  }
  static DecodeOptions Decode(const uint8_t* rec) {
    DecodeOptions o;
    std::memcpy(&o.quality, rec + 8, 4);
    std::memcpy(&o.scale, rec + 12, 4);
    std::memcpy(&o.outputMode, rec + 16, 4);
    return o;
  }
};

inline int GetDecodeOptions(uint32_t handle, DecodeOptions* out) {
  uint8_t rec[kDecodeOptionsSize];
  DecodeOptions().Encode(rec);
  Block b(4, handle);
  b[2] = kDecodeOptions;
  b[3] = ZrPtrToWord(rec);
  int rc = b.Run(kGetSettings);
  if (rc == 0) *out = DecodeOptions::Decode(rec);
  return rc;
}

inline int SetDecodeOptions(uint32_t handle, const DecodeOptions& o) {
  uint8_t rec[kDecodeOptionsSize];
  o.Encode(rec);
  Block b(4, handle);
  b[2] = kDecodeOptions;
  b[3] = ZrPtrToWord(rec);
  return b.Run(kSetSettings);
}

// Text of a result code of the entry.
inline const char* ResultText(int rc) {
  switch (rc) {
    case 0: return "success";
    case 1: return "out of memory";
    case 2: return "command lock not created";
    case 3: return "unsupported";
    case 4: return "bad parameter or handle";
    case 5: return "no data";
    case 6: return "file not readable or not recognised";
    case 7: return "wrong interface version";
    case 8: return "general failure";
    case 9: return "file input or output error";
    case 10: return "host information table unavailable";
    case 13: return "raw-processing failure";
    case 14: return "host information table dimensions rejected";
    default: return "stopped by the progress callback";
  }
}

}  // namespace zrview
