// A front end opened on a memory copy of a file, with its metadata store.
#pragma once
#include <cstdint>
#include <vector>

#include "filelib/front/CZrImageFile.h"
#include "tests/readers/ReaderTestUtil.h"

namespace fronttest {

struct FrontEnd {
  explicit FrontEnd(const std::vector<uint8_t>& bytes) : file(bytes) {
    readertest::Code(CZrImageFile::Create(&fe));
    code = readertest::Code(fe->Open(file.stream(), store.get(), 0, 0));
  }
  ~FrontEnd() { fe->Release(); }
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;
  readertest::MemFile file;
  readertest::Store store;
  CZrImageFile* fe = nullptr;
  long code = 0;  // of Open
};

}  // namespace fronttest
