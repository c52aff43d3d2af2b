// A window on a parent stream that starts at a base offset, for nested
// formats read by a reader that expects its data at offset 0. It neither
// opens, closes nor releases its parent.
#pragma once
#include "filelib/core/IZrByteStream.h"

class CZrSubStream : public IZrByteStream {
 public:
  CZrSubStream(IZrByteStream* parent, uint32_t base) : m_parent(parent), m_base(base) {}
  CZrSubStream(const CZrSubStream&) = delete;
  CZrSubStream& operator=(const CZrSubStream&) = delete;

  IPlavexError* Open(uint8_t) override { return nullptr; }
  IPlavexError* Close() override { return nullptr; }
  void Release() override {}
  const uint8_t* GetDirectPointer() override { return nullptr; }
  IPlavexError* Read(void* buffer, uint32_t count) override;
  IPlavexError* Write(const void* data, uint32_t count) override;
  IPlavexError* Seek(int32_t offset, int32_t origin) override;
  IPlavexError* Tell(int32_t* position) override;
  IPlavexError* GetFileTime(struct tm* out) override;
  IPlavexError* GetFileName(PlavexFile* out) override;
  // The parent's size minus the base; a base past the parent's end fails.
  IPlavexError* GetSize(uint32_t* size) override;

 private:
  // Fails when the parent's position lies before the window.
  IPlavexError* CheckInside();

  IZrByteStream* m_parent;
  uint32_t m_base;
};
