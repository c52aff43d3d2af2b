// A started library, the host's manager with a chosen tile size, and the
// commands a host sends for one developed file: open from memory, the
// output description (17), the buffer size and the delivery of a region
// (18), the settings (279) and the output geometry (273).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "filelib/CZrflCommandTable.h"
#include "filelib/CZrflLibrary.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/StartBlock.h"
#include "support/filelib/TempFolder.h"
#include "support/framework/PlavexTestImage.h"
#include "zrwin/zrabi.h"

namespace devtest {

typedef int32_t(ZR_STDCALL* Callback)(uint32_t step, uint32_t total, uint32_t user);

struct Description {
  uint32_t width = 0, height = 0, bytes = 0, channels = 0;
  // Samples per pixel of the channel code: grey, CMYK or RGB.
  uint32_t Samples() const { return channels == 2 ? 1 : channels == 0x22 ? 4 : 3; }
};

class DevelopmentEntry {
 public:
  // tileSize 0: the library makes its own manager (tiles of 256).
  explicit DevelopmentEntry(long tileSize = 0, uint32_t budget = 64u << 20)
      : tmpEnv("TMPDIR", tmp.Path().c_str()) {
    void* slot = nullptr;
    if (tileSize) {
      manager = zrtest::MakeManager(tileSize);
      slot = manager;
    }
    zrtest::StartBlock start(zrtest::StartBlock::kVersion, budget, tileSize ? &slot : nullptr);
    started = Run(1, start.Data()) == 0;
  }
  ~DevelopmentEntry() {
    while (lib.IsStarted()) lib.Stop();
    if (manager) manager->Release();
  }
  int Run(int command, uint32_t* block) { return CZrflCommandTable::Dispatch(lib, command, block); }

  // Opens the bytes (kept alive by the fixture); 0 on failure.
  uint32_t Open(const std::vector<uint8_t>& file) {
    files.push_back(file);
    std::vector<uint8_t>& bytes = files.back();
    uint32_t block[5] = {20, 0, 4, ZrPtrToWord(bytes.data()), static_cast<uint32_t>(bytes.size())};
    return Run(3, block) == 0 ? block[1] : 0;
  }
  int Close(uint32_t handle) {
    uint32_t block[2] = {8, handle};
    return Run(4, block);
  }
  int Describe(uint32_t handle, Description* d, int command = 17) {
    uint32_t block[10] = {40, handle};
    const int r = Run(command, block);
    d->width = block[3];
    d->height = block[4];
    d->bytes = block[5];
    d->channels = block[6];
    return r;
  }
  // Command 18 with a null buffer.
  int BufferSize(uint32_t handle, uint32_t* size) {
    uint32_t block[11] = {44, handle, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const int r = Run(18, block);
    *size = block[7];
    return r;
  }
  // Command 18 for the region into out (sized by the caller); written gets
  // word 7.
  int Deliver(uint32_t handle, long left, long top, long right, long bottom, uint8_t* out, uint32_t* written,
              Callback callback = nullptr, void* user = nullptr) {
    uint32_t block[11] = {44,
                          handle,
                          0,
                          static_cast<uint32_t>(left),
                          static_cast<uint32_t>(top),
                          static_cast<uint32_t>(right),
                          static_cast<uint32_t>(bottom),
                          0,
                          ZrPtrToWord(out),
                          ZrPtrToWord(reinterpret_cast<void*>(callback)),
                          ZrPtrToWord(user)};
    const int r = Run(18, block);
    if (written) *written = block[7];
    return r;
  }
  // The whole image as command 17 describes it (empty on a failure).
  std::vector<uint8_t> DeliverAll(uint32_t handle, Description* d, int* result = nullptr) {
    Description desc;
    int r = Describe(handle, &desc);
    std::vector<uint8_t> out;
    if (r == 0) {
      out.assign(static_cast<size_t>(desc.width) * desc.height * desc.bytes * desc.Samples(), 0);
      uint32_t written = 0;
      r = Deliver(handle, 0, 0, desc.width, desc.height, out.data(), &written);
      if (r != 0 || written != out.size()) out.clear();
    }
    if (d) *d = desc;
    if (result) *result = r;
    return out;
  }
  // Command 279 sub-code 1.
  int DecodeOptions(uint32_t handle, uint32_t quality, uint32_t scale, uint32_t mode) {
    uint32_t record[5] = {20, 0, quality, scale, mode};
    uint32_t block[4] = {16, handle, 1, ZrPtrToWord(record)};
    return Run(279, block);
  }
  // Command 279 sub-code 257.
  int ColourOptions(uint32_t handle, uint32_t mode, const char* profile, uint32_t intent) {
    std::vector<uint32_t> record(68, 0);
    record[0] = 272;
    record[1] = mode;
    if (profile) std::strncpy(reinterpret_cast<char*>(&record[2]), profile, 259);
    record[67] = intent;
    uint32_t block[4] = {16, handle, 257, ZrPtrToWord(record.data())};
    return Run(279, block);
  }
  // Command 273.
  int Geometry(uint32_t handle, uint32_t width, uint32_t height, uint32_t bytes, uint32_t orientation) {
    uint32_t block[8] = {32, handle, 0, width, height, bytes, 0, orientation};
    return Run(273, block);
  }

  zrtest::TempFolder tmp;
  zrtest::ScopedEnv tmpEnv;
  IPlavexManager* manager = nullptr;
  CZrflLibrary lib;
  bool started = false;
  std::vector<std::vector<uint8_t>> files;
};

}  // namespace devtest
