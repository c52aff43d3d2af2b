// Encodes an 8-bit grey or RGB framework image into baseline JPEG bytes on a
// byte stream through PICTools (operation 10010), pulling the source a band
// of tile rows at a time. Used for the thumbnails the rewrites make.
#pragma once
#include <cstdint>

#include "filelib/core/IZrByteStream.h"

class IPlavexDataSource;

class CZrJpegEncoder {
 public:
  enum : uint32_t { kBlockSize = 2108, kOutputSize = 262144, kAlignment = 32 };

  CZrJpegEncoder();
  // Terminates an encoding still running and frees the buffers.
  ~CZrJpegEncoder();
  CZrJpegEncoder(const CZrJpegEncoder&) = delete;
  CZrJpegEncoder& operator=(const CZrJpegEncoder&) = delete;

  // kind 16 or 32 (validated only); quality: its low four bits are the
  // quality code 1 (smallest) to 15 (finest); the subsampling flag asks for
  // 4:2:2 chroma where the code gives 4:2:0.
  IPlavexError* Begin(IZrByteStream* output, IPlavexDataSource* source, uint32_t kind, uint32_t quality,
                      uint8_t subsampling);
  // FF D8, for callers that do not write their own SOI.
  IPlavexError* WriteStartOfImage();
  // One exchange with PICTools; call until IsDone().
  IPlavexError* EncodeStep();
  bool IsDone() const { return m_done != 0; }

  // Quality value pair and subsampling code of a quality code (1 to 15);
  // false for code 0.
  static bool QualityValues(uint32_t code, uint32_t* luminance, uint32_t* chrominance, uint32_t* subsampling);

  // Read-only views for tests.
  const uint8_t* GetBlock() const { return m_block; }
  uint32_t GetBandRows() const { return m_bandRows; }

 private:
  bool OnPictoolsResponse(int32_t response);
  IPlavexError* FlushOutput();
  IPlavexError* FillBand(uint8_t* destination);
  void SetUpOutputQueue();
  // Error 1007 carrying the error that made a response fail, if any.
  IPlavexError* FailedEncoding();
  void Terminate();
  void PutWord(uint32_t offset, uint32_t value);
  uint32_t GetWord(uint32_t offset) const;
  void PutPointer(uint32_t offset, const uint8_t* p) {
    PutWord(offset, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)));
  }
  uint8_t* GetPointer(uint32_t offset) const {
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(GetWord(offset)));
  }
  static uint8_t* Aligned(uint8_t* p);

  IZrByteStream* m_output = nullptr;
  IPlavexDataSource* m_source = nullptr;
  uint8_t m_block[kBlockSize];
  uint8_t* m_input = nullptr;
  uint32_t m_inputSize = 0;
  uint8_t* m_outputBuffer = nullptr;
  uint32_t m_outputSize = 0;
  uint8_t m_done = 0;
  int32_t m_state = 0;
  uint32_t m_bytesPerPixel = 0;
  uint32_t m_rowBytes = 0;
  uint32_t m_width = 0, m_height = 0;
  uint32_t m_tileRows = 0;
  uint32_t m_nextRow = 0;
  uint32_t m_bandRows = 0;
  uint8_t m_strip = 1;
  // Set while PICTools holds an encoding (between request 1 and request 4).
  uint8_t m_running = 0;
  // The first error a response met, returned by the step that saw it.
  IPlavexError* m_responseError = nullptr;
};

// Destroys the encoder a holder points to, if any (the holder is not changed).
void DeleteJpegEncoder(CZrJpegEncoder** holder);
