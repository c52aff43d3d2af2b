// Decoder of compressed raw strips: one bit stream of Huffman-coded
// differences, each sample predicted from the sample two columns to its left
// (the first two of a row from the same columns two rows above), passed
// through the linearisation curve into 16-bit mosaic rows. The caller feeds
// the stream in chunks and hands one band buffer at a time.
#pragma once
#include <cstdint>

struct ZrRawDecodeParams;

class CZrRawHuffmanDecoder {
 public:
  enum Result {
    kFilled = 0,    // all rows done, or the band buffer holds no further whole row
    kNeedInput,     // the chunk ended inside a difference: SetInput, then again
    kBadData,       // a bit pattern that matches no code, or a value off the curve
    kEndOfData,     // the last chunk ended inside a difference
  };

  // Where decoding stands at the start of a row; with the stream position
  // of the next unread byte it lets a decoding resume there.
  struct RowState {
    uint64_t bits = 0;
    uint32_t bitCount = 0;
    uint32_t rowsLeft = 0;
    uint32_t rowParity = 0;
    int32_t vertical[2][2] = {{0, 0}, {0, 0}};
  };

  CZrRawHuffmanDecoder() = default;
  CZrRawHuffmanDecoder(const CZrRawHuffmanDecoder&) = delete;
  CZrRawHuffmanDecoder& operator=(const CZrRawHuffmanDecoder&) = delete;

  // False when the parameters cannot be decoded: a table specification
  // shorter than 32 bytes, code counts summing to 0 or to more than the 13
  // symbols, codes that do not fit their lengths, symbols above 16, a curve
  // of 0 or more than 4096 entries, a width below 2, or no unscrambling key
  // (registry value RawTableKey).
  bool Init(uint32_t width, uint32_t height, const ZrRawDecodeParams* params);
  // The next chunk of the stream; bits held from the previous one stay.
  void SetInput(const uint8_t* data, uint32_t length, bool last);
  void SetOutput(uint8_t* buffer, uint32_t bytes);
  bool IsInputEmpty() const { return m_inputLeft == 0; }
  bool IsOutputFull() const { return m_outputLeft < m_rowBytes; }
  bool AllRowsDone() const { return m_rowsLeft == 0; }
  uint32_t GetRowsDone() const { return m_height - m_rowsLeft; }
  // Bytes of the current chunk taken into the bit buffer so far.
  uint32_t GetInputConsumed() const { return static_cast<uint32_t>(m_input - m_inputStart); }
  // Decodes whole rows until all are done or the band buffer is full; a
  // chunk ending inside a difference leaves the state at that sample.
  Result DecodeRows();
  // The state at the start of the next row (valid between rows only).
  void SaveRowState(RowState* state) const;
  // Resumes from a saved row state; the next chunk must begin at the byte
  // the state was saved before. Input and output are cleared.
  void RestoreRowState(const RowState& state);
  // The state of the first row: initial predictors, every row left.
  RowState InitialState() const;

  // The 32 unscrambled bytes of a table specification, through the key of
  // the registry; false without the key.
  static bool ReadTableKey(uint8_t key[32]);

 private:
  bool BuildTable(const uint8_t* spec, uint32_t length);
  // Refills the bit buffer from the chunk while it has room for a byte.
  void Fill();
  // One difference, or a failure result.
  Result DecodeDifference(int32_t* difference);

  uint32_t m_width = 0;
  uint32_t m_height = 0;
  uint32_t m_rowBytes = 0;
  const uint8_t* m_input = nullptr;
  const uint8_t* m_inputStart = nullptr;
  uint32_t m_inputLeft = 0;
  uint32_t m_inputLength = 0;
  uint8_t* m_output = nullptr;
  uint32_t m_outputLeft = 0;
  // Bits read ahead, left-aligned (the next bit is bit 63); 64 so that a
  // code and its difference (up to 32 bits) never lose bits while refilling.
  uint64_t m_bits = 0;
  uint32_t m_bitCount = 0;
  uint32_t m_rowsLeft = 0;
  uint32_t m_column = 0;
  uint32_t m_columnParity = 0;
  uint32_t m_rowParity = 0;
  int32_t m_vertical[2][2] = {{0, 0}, {0, 0}};
  int32_t m_horizontal[2] = {0, 0};
  int32_t m_initial[2][2] = {{0, 0}, {0, 0}};
  uint16_t m_curve[4096] = {};
  uint8_t m_last = 0;
  uint32_t m_lookupWidth = 10;
  // (code length << 8) | difference length; 0 for a pattern with no code.
  uint16_t m_table[65536] = {};
};
