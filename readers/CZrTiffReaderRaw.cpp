// TIFF reader: compressed raw data. The strips form one bit stream in table
// order, read in chunks of at most 1 MB. The decoder's state is kept at the
// first source row of every band decoded, so a band on demand resumes from
// the nearest kept state at or before it (the first row's state is the
// initial one), and bands in order continue undisturbed by it.
#include <algorithm>
#include <cstring>
#include <new>

#include "framework/base/ZrErrorCodes.h"
#include "plavex/Plavex.h"
#include "readers/CZrTiffReader.h"
#include "framework/base/ZrSourceIds.h"

namespace {
const long kSrc = zrsrc::kTiff;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }
IPlavexError* Add(IPlavexError* err) { return err ? PLAVEX_ADD(kSrc, err) : nullptr; }
constexpr uint32_t kChunkBytes = 0x100000;
}  // namespace

IPlavexError* CZrTiffReader::StartRaw(const CZrTiffImageRecord& r) {
  try {
    if (!m_raw) m_raw.reset(new CZrRawHuffmanDecoder());
    m_rawChunk.resize(kChunkBytes);
    m_rawStripStart.assign(1, 0);
    m_rawStripLength.clear();
    m_rawStates.clear();
  } catch (const std::bad_alloc&) {
    return Fail(zrerr::kOutOfMemory);
  }
  if (!m_raw->Init(r.width, r.height, r.rawParams)) return Fail(zrerr::kNotAvailable);
  // Strips are taken as far as the file holds them.
  for (uint32_t i = 0; i < m_strips; ++i) {
    const uint32_t offset = r.stripOffsets[i];
    const uint32_t length = offset >= m_fileSize ? 0 : std::min(r.stripByteCounts[i], m_fileSize - offset);
    m_rawStripLength.push_back(length);
    m_rawStripStart.push_back(m_rawStripStart.back() + length);
  }
  m_rawChunkBase = 0;
  m_rawChunkLength = 0;
  m_rawNext = 0;
  m_rawValid = true;
  RawResume first;
  first.state = m_raw->InitialState();
  m_rawStates[0] = first;
  return nullptr;
}

IPlavexError* CZrTiffReader::LoadRawChunk(uint64_t position) {
  const uint64_t total = m_rawStripStart.back();
  if (position >= total) return Fail(zrerr::kRawDataEnded);
  const size_t strip = static_cast<size_t>(
      std::upper_bound(m_rawStripStart.begin(), m_rawStripStart.end(), position) - m_rawStripStart.begin() - 1);
  const uint64_t within = position - m_rawStripStart[strip];
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kChunkBytes, m_rawStripLength[strip] - within));
  IPlavexError* err = m_entryStream.SeekTo(static_cast<uint32_t>(m_record->stripOffsets[strip] + within));
  if (!err) err = m_entryStream.ReadBytes(m_rawChunk.data(), n);
  if (err) return Add(err);
  m_rawChunkBase = position;
  m_rawChunkLength = n;
  m_raw->SetInput(m_rawChunk.data(), n, position + n == total);
  return nullptr;
}

IPlavexError* CZrTiffReader::RawDecodeInto(uint8_t* buffer, uint32_t rows) {
  m_raw->SetOutput(buffer, rows * m_record->width * 2);
  const uint32_t before = m_raw->GetRowsDone();
  for (;;) {
    const CZrRawHuffmanDecoder::Result r = m_raw->DecodeRows();
    if (r == CZrRawHuffmanDecoder::kFilled) break;
    m_rawValid = false;
    if (r == CZrRawHuffmanDecoder::kBadData) return Fail(zrerr::kBadStrip);
    if (r == CZrRawHuffmanDecoder::kEndOfData) return Fail(zrerr::kRawDataEnded);
    IPlavexError* err = LoadRawChunk(m_rawChunkBase + m_rawChunkLength);
    if (err) return err;
    m_rawValid = true;
  }
  if (m_raw->GetRowsDone() - before != rows) {
    m_rawValid = false;
    return Fail(zrerr::kRawDataEnded);
  }
  m_rawNext += rows;
  return nullptr;
}

void CZrTiffReader::SaveRawState(uint32_t sourceRow) {
  if (!m_rawValid || m_rawNext != sourceRow || m_rawStates.count(sourceRow)) return;
  try {
    RawResume& r = m_rawStates[sourceRow];
    r.position = m_rawChunkBase + m_raw->GetInputConsumed();
    m_raw->SaveRowState(&r.state);
  } catch (const std::bad_alloc&) {
    // Without the kept state a later band resumes from an earlier one.
  }
}

IPlavexError* CZrTiffReader::RawSeek(uint32_t row) {
  if (!(m_rawValid && m_rawNext <= row)) {
    // The nearest kept state at or before the row.
    auto it = m_rawStates.upper_bound(row);
    --it;
    m_raw->RestoreRowState(it->second.state);
    m_rawChunkBase = it->second.position;
    m_rawChunkLength = 0;
    m_rawNext = it->first;
    m_rawValid = true;
  } else if (m_rawNext < row) {
    // A kept state nearer than the decoder's position.
    auto it = m_rawStates.upper_bound(row);
    --it;
    if (it->first > m_rawNext) {
      m_raw->RestoreRowState(it->second.state);
      m_rawChunkBase = it->second.position;
      m_rawChunkLength = 0;
      m_rawNext = it->first;
    }
  }
  while (m_rawNext < row) {
    IPlavexError* err = RawDecodeInto(reinterpret_cast<uint8_t*>(m_samples.data()), 1);
    if (err) return err;
  }
  return nullptr;
}

IPlavexError* CZrTiffReader::ProduceRawRows(uint32_t first, uint32_t count, uint8_t* out) {
  if (count == 0) return nullptr;
  IPlavexError* err = nullptr;
  if (m_scale == 1) {
    if ((err = RawSeek(first))) return err;
    SaveRawState(first);
    if ((err = RawDecodeInto(out, count))) return err;
    SaveRawState(first + count);
    return nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t src = MosaicSourceRow(first + i);
    if ((err = RawSeek(src))) return err;
    if (i == 0) SaveRawState(src);
    if ((err = RawDecodeInto(reinterpret_cast<uint8_t*>(m_samples.data()), 1))) return err;
    ReduceMosaicRow(m_samples.data(), reinterpret_cast<uint16_t*>(out + static_cast<size_t>(i) * m_outRowBytes));
  }
  SaveRawState(m_rawNext);
  return nullptr;
}
