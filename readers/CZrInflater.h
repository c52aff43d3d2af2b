// One zlib inflate stream fed in pieces: the caller hands over input blocks
// as they arrive and takes the output into buffers of its own size. Used by
// the Deflate strip reader and the PNG reader.
#pragma once
#include <zlib.h>

#include <cstdint>

#include "plavex/PlavexError.h"

// zlib result to error chain (source 0): Z_OK and Z_STREAM_END give none,
// Z_BUF_ERROR 1014, Z_MEM_ERROR 1005, Z_NEED_DICT 1013, anything else 1007.
IPlavexError* MapZlibError(int result);

class CZrInflater {
 public:
  enum State : uint32_t {
    kNoStream = 0,    // no stream yet
    kInflating = 1,   // output was full: more may follow from the input held
    kStreamEnd = 2,   // the stream's end was reached
    kNeedInput = 3,   // the input is used up: SetInput, then Inflate again
  };

  CZrInflater();
  ~CZrInflater();
  CZrInflater(const CZrInflater&) = delete;
  CZrInflater& operator=(const CZrInflater&) = delete;

  // Ends a stream zlib still holds and forgets the input: the next Inflate
  // starts a new stream.
  void Reset();
  // As Reset, but a stream zlib still holds is reset in place and keeps its
  // memory (for many short streams, such as TIFF strips).
  void Restart();
  // The next input block; the stream takes it at the next Inflate.
  void SetInput(const uint8_t* data, uint32_t length);
  // Fills at most *length bytes of output and sets *length to the bytes
  // produced. After an error the wrapper is reset and can take a new stream.
  // At the stream's end it produces nothing until Reset.
  IPlavexError* Inflate(uint8_t* output, uint32_t* length);
  // Copies the state out (when state is not null); true at the stream's end.
  bool IsStreamEnd(uint32_t* state) const;
  // The first input byte not consumed yet, and how many are left.
  const uint8_t* GetInputPosition() const { return m_input; }
  uint32_t GetInputLeft() const { return m_inputLength; }

 private:
  // Hands the stream's check to ZrAdler32 where zlib can leave it out.
  void TakeOverCheck();
  // Checks what Inflate consumed from `from` and produced into `output`:
  // the running Adler-32, and at the stream's end its trailer.
  bool CheckOutput(const uint8_t* from, const uint8_t* output, uint32_t produced, bool end);

  z_stream m_zlib;
  uint32_t m_state = kNoStream;
  bool m_ownCheck = false;  // zlib leaves the Adler-32 to CheckOutput
  uint32_t m_adler = 1;     // of the output so far
  uint8_t m_last[4] = {};   // the last four input bytes consumed: the trailer at the end
  const uint8_t* m_input = nullptr;
  uint32_t m_inputLength = 0;
  bool m_open = false;  // zlib holds the stream (inflateInit_ succeeded)
};
