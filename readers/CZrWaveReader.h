// Reader of RIFF/WAVE voice memos: walks the chunks and puts the texts of
// the INFO list and of the Exif audio list "exif" into the metadata store.
// A memo has no image: every decoding and rewrite operation refuses.
#pragma once
#include <cstdint>

#include "readers/CZrReaderWithoutEmbedded.h"

class CZrWaveReader : public CZrReaderWithoutEmbedded {
 public:
  CZrWaveReader(IZrByteStream* stream, CZrImageInfo* store);

  static IPlavexError* Sniff(IZrByteStream* stream, uint32_t* kind);

  // IZrImageReader, in slot order.
  IPlavexError* DecodeBand() override;
  bool IsDecodeDone() override { return true; }
  void GetProgress(uint32_t*, uint32_t*) override {}
  IPlavexError* Open() override;
  IPlavexError* BeginDecodeScaled(IPlavexImage*, uint32_t, ZrCompressedDataRequest*) override;
  IPlavexError* BeginDecode(IPlavexImage*, ZrCompressedDataRequest*) override;
  IPlavexError* RewriteWithImageDescriptors(IZrByteStream*, ZrImageDescriptor*, uint32_t) override;
  IPlavexError* RewriteWithImageSources(IZrByteStream*, IPlavexDataSource**, uint32_t) override;
  IPlavexError* Rewrite(IZrByteStream*) override;
  IPlavexError* DecodeBandAt(int32_t) override;

  // The version of the exif list, as read ("" before one is read).
  const char* GetVersion() const { return m_version; }

 private:
  enum class List { kInfo, kExif };

  // Reading primitives: each takes what it consumes from the remaining size
  // of the RIFF body and refuses (1103) to go beyond it.
  IPlavexError* ReadU32(uint32_t* value);
  IPlavexError* ReadId(char id[4]);
  IPlavexError* ReadBytes(void* buffer, uint32_t n);
  IPlavexError* Skip(uint32_t n);

  IPlavexError* ReadList(uint32_t length);
  IPlavexError* WalkList(List list, uint32_t body);
  IPlavexError* ReadText(uint32_t key, uint32_t n);
  IPlavexError* ReadVersion(uint32_t n);

  IZrByteStream* m_stream;
  CZrImageInfo* m_store;
  uint32_t m_position = 0;   // bytes consumed from the start of the file
  uint32_t m_remaining = 0;  // bytes of the RIFF body not yet consumed
  char m_version[5] = {0, 0, 0, 0, 0};
};
