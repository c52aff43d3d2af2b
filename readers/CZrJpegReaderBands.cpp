// JPEG reader: decoding set-up, in-order bands, progress and on-demand bands
// with the index of MCU-row positions.
#include <algorithm>
#include <cstring>
#include <new>

#include "plavex/Plavex.h"
#include "readers/CZrJpegReader.h"
#include "readers/CZrProgressiveJpegDecoder.h"
#include "readers/base/StripJpegAppSegments.h"
#include "framework/base/ZrErrorCodes.h"
#include "readers/base/ZrBandRows.h"

#define JERR(code) PLAVEX_NEW(m_source, 0, (code))
#define JADD(err) PLAVEX_ADD(m_source, (err))

IPlavexError* CZrJpegReader::BeginDecodeScaled(IPlavexImage* destination, uint32_t scale,
                                               ZrCompressedDataRequest* request) {
  if (!destination) return JERR(zrerr::kBadArgument);
  if (scale != 1 && scale != 2 && scale != 4 && scale != 8) return JERR(zrerr::kBadArgument);
  m_destination = destination;
  IPlavexError* err = Open();
  if (err) return JADD(err);
  const uint32_t mode = scale <= 2 ? 1 : 2;
  m_scale = scale;
  if (mode != m_idctMode) {
    m_idctMode = mode;
    if (!ChooseMcuRoutine() && !m_progressive) return JERR(zrerr::kBadScan);
  }
  return BeginCommon(destination, request, true);
}

IPlavexError* CZrJpegReader::BeginDecode(IPlavexImage* destination,
                                         ZrCompressedDataRequest* request) {
  if (!destination) return JERR(zrerr::kBadArgument);
  m_destination = destination;
  IPlavexError* err = Open();
  if (err) return JADD(err);
  return BeginCommon(destination, request, false);
}

IPlavexError* CZrJpegReader::BeginCommon(IPlavexImage* destination,
                                         ZrCompressedDataRequest* request, bool) {
  IPlavexError* err = nullptr;
  m_laneTransforms = zrwin::CpuHasSSE2();
  const uint32_t outW = OutputWidth(), outH = OutputHeight();
  if (outW == 0 || outH == 0) return JERR(zrerr::kBadArgument);
  if ((err = destination->SetColorSpace(static_cast<long>(m_pixelFormat)))) return JADD(err);
  if ((err = destination->SetSize(static_cast<long>(outW), static_cast<long>(outH)))) return JADD(err);
  if ((err = destination->SetResolution(m_resolution))) return JADD(err);
  if ((err = destination->SetTransform(false, 0.0, false))) return JADD(err);
  long tile = 0;
  if ((err = destination->GetTileSize(&tile))) return JADD(err);
  const int32_t rows = static_cast<int32_t>(ZrBandRows(m_rowBytes, tile));
  m_bandRows = rows;
  // The band buffer holds whole MCU rows covering one band wherever it
  // starts, at the output scale. Only on-demand decoding uses it: it is
  // made (or grown) by the first on-demand request and kept for the next
  // decoding.
  const uint32_t outMcuH = m_mcuHeight / m_scale;
  m_outStride = m_rowBytes / m_scale;
  const uint32_t mcuRows = (static_cast<uint32_t>(rows) + outMcuH - 1) / outMcuH + 1;
  m_bandBytes = static_cast<size_t>(m_outStride) * outMcuH * mcuRows;
  m_write = m_band.data();
  m_mcuColumn = m_mcuRow = 0;
  m_rowPosition = 0;
  m_bitBuffer = m_bitCount = 0;
  m_restartCounter = 0;
  m_rowsTotal = outH;
  for (ScanComponent& s : m_scan) s.predictor = 0;
  // A new decoding starts the PICTools path from its set-up.
  FreePictoolsBuffers();
  m_firstRequest = 1;
  if (m_progressive) {
    delete m_progressiveDecoder;
    m_progressiveDecoder = nullptr;
    // A file too short for its frame starts no decoder (which would make
    // the whole frame's coefficients first): the file opens and its bands
    // answer kShortData.
    IPlavexError* tooShort = CheckScanCanHoldFrame(1);
    m_progressiveShort = tooShort != nullptr;
    if (tooShort) {
      tooShort->Release();
      if (request && (err = FillCompressedDataRequest(request))) return err;
      return nullptr;
    }
    m_progressiveDecoder = new (std::nothrow) CZrProgressiveJpegDecoder();
    if (!m_progressiveDecoder) return JERR(zrerr::kOutOfMemory);
    if ((err = m_progressiveDecoder->Start(m_stream, static_cast<uint32_t>(rows), m_scale, m_inputChunk))) {
      return JADD(err);
    }
  }
  if (request && (err = FillCompressedDataRequest(request))) return err;
  return nullptr;
}

// Every block of a baseline frame is coded once, in at least two bits (a
// DC code and an end-of-block code), and every block of a progressive one
// at least by its first DC scan's code (one bit), so a file too short for
// them is cut off: its decoding would produce, and hold, a frame the data
// never describes (a few hundred bytes can declare 65535 x 65535).
IPlavexError* CZrJpegReader::CheckScanCanHoldFrame(uint32_t bitsPerBlock) {
  uint32_t hMax = 1, vMax = 1;
  for (const FrameComponent& f : m_frame) {
    hMax = std::max(hMax, f.sampling >> 4);
    vMax = std::max(vMax, f.sampling & 15);
  }
  uint64_t blocks = 0;
  for (const FrameComponent& f : m_frame) {
    const uint64_t h = std::max(1u, f.sampling >> 4), v = std::max(1u, f.sampling & 15);
    const uint64_t w = (uint64_t(m_width) * h + hMax - 1) / hMax, ht = (uint64_t(m_height) * v + vMax - 1) / vMax;
    blocks += ((w + 7) / 8) * ((ht + 7) / 8);
  }
  uint32_t size = 0;
  IPlavexError* err = m_stream->GetSize(&size);
  if (err) return JADD(err);
  const uint64_t available = size > static_cast<uint32_t>(m_scanStart) ? size - static_cast<uint32_t>(m_scanStart) : 0;
  if (available * 8 < blocks * bitsPerBlock) return JERR(zrerr::kShortData);
  return nullptr;
}

IPlavexError* CZrJpegReader::FillCompressedDataRequest(ZrCompressedDataRequest* request) {
  request->bits = 0;
  if (!request->allocate) {
    request->size = 0;
    request->data = nullptr;
    return JERR(zrerr::kBadArgument);
  }
  uint32_t size = 0;
  IPlavexError* err = m_stream->GetSize(&size);
  if (err) return JADD(err);
  request->size = size;
  uint8_t* data = static_cast<uint8_t*>(request->allocate(size, request->context));
  request->data = data;
  if (!data) return JERR(zrerr::kOutOfMemory);
  if ((err = m_stream->Seek(0, 0))) return JADD(err);
  if ((err = m_stream->Read(data, size))) return JADD(err);
  if (!StripJpegAppSegments(data, &size)) return JERR(zrerr::kBadAppSegment);
  request->size = size;
  request->bits = 8;
  return nullptr;
}

IPlavexError* CZrJpegReader::DecodeBand() {
  if (m_progressive) {
    if (!m_progressiveDecoder) return JERR(m_progressiveShort ? zrerr::kShortData : zrerr::kNotAvailable);
    IPlavexError* err = m_progressiveDecoder->DecodeRows(m_destination);
    return err ? JADD(err) : nullptr;
  }
  if (!m_destination) return JERR(zrerr::kNotAvailable);
  if (m_rowsTotal != 0 && m_rowPosition == m_rowsTotal) return nullptr;
  return DecodeBandPictools();
}

bool CZrJpegReader::IsDecodeDone() {
  if (m_progressive) return !m_progressiveShort && (!m_progressiveDecoder || m_progressiveDecoder->IsDone());
  return m_rowPosition == m_rowsTotal;
}

void CZrJpegReader::GetProgress(uint32_t* done, uint32_t* total) {
  uint32_t d = 0, t = 0;
  if (m_progressive) {
    if (m_progressiveDecoder) m_progressiveDecoder->GetProgress(&d, &t);
  } else if (m_rowPosition != m_rowsTotal) {
    d = m_rowPosition;
    t = m_rowsTotal;
  }
  if (done) *done = d;
  if (total) *total = t;
}

IPlavexError* CZrJpegReader::DeliverRows(uint32_t bufferFirstRow, uint32_t top, uint32_t bottom) {
  if (top >= bottom) return nullptr;
  const PlavexRect rect = {0, static_cast<long>(top), static_cast<long>(OutputWidth()),
                           static_cast<long>(bottom)};
  IPlavexError* err = m_destination->SetData(
      m_band.data() + static_cast<size_t>(top - bufferFirstRow) * m_outStride,
      static_cast<long>(m_outStride), rect);
  return err ? JADD(err) : nullptr;
}

// Decodes MCU rows [firstRow, endRow) from the state recorded for firstRow
// (the scan start for row 0) and delivers the output rows among them that
// lie in [deliverFrom, deliverTo). With recordIndex the state at the start of
// every row (and after the last) is recorded.
IPlavexError* CZrJpegReader::DecodeMcuRows(uint32_t firstRow, uint32_t endRow, bool recordIndex,
                                           uint32_t deliverFrom, uint32_t deliverTo) {
  IPlavexError* err = nullptr;
  if (firstRow == 0) {
    SeekEntropy(static_cast<uint32_t>(m_scanStart));
    m_bitBuffer = m_bitCount = 0;
    m_restartCounter = 0;
    for (ScanComponent& s : m_scan) s.predictor = 0;
  } else {
    RestoreState(m_index[firstRow]);
  }
  const uint32_t mcus = (m_width + m_mcuWidth - 1) / m_mcuWidth;
  const uint32_t outMcuH = m_mcuHeight / m_scale;
  const uint32_t rowBytes = m_outStride * outMcuH;
  const uint32_t capacity = static_cast<uint32_t>(m_bandBytes / rowBytes);
  const uint32_t outH = OutputHeight();
  uint32_t bufferFirst = firstRow, inBuffer = 0;
  for (uint32_t c = firstRow; c < endRow; ++c) {
    if (recordIndex) RecordState(&m_index[c]);
    m_write = m_band.data() + static_cast<size_t>(inBuffer) * rowBytes;
    m_mcuRow = c;
    for (uint32_t col = 0; col < mcus; ++col) {
      if (m_restartInterval != 0 && m_restartCounter == m_restartInterval) {
        // The marker follows the last whole byte of the interval; bits left
        // of that byte are padding.
        SyncEntropy();
        uint8_t marker[2];
        for (int i = 0; i < 2; ++i) {
          if (m_entropyPos >= m_entropyFill && (err = FillEntropyBuffer())) return err;
          marker[i] = m_entropy[m_entropyPos++];
        }
        if (marker[0] != 0xFF || marker[1] < 0xD0 || marker[1] > 0xDF) {
          return JERR(zrerr::kNoRestartMarker);
        }
        m_restartCounter = 0;
        m_bitBuffer = m_bitCount = 0;
        for (ScanComponent& s : m_scan) s.predictor = 0;
      }
      m_mcuColumn = col;
      if ((err = (this->*m_mcuRoutine)())) return err;
      ++m_restartCounter;
    }
    ++inBuffer;
    if (inBuffer == capacity || c + 1 == endRow) {
      const uint32_t top = std::max(bufferFirst * outMcuH, deliverFrom);
      const uint32_t bottom = std::min({(bufferFirst + inBuffer) * outMcuH, deliverTo, outH});
      if ((err = DeliverRows(bufferFirst * outMcuH, top, bottom))) return err;
      bufferFirst += inBuffer;
      inBuffer = 0;
    }
  }
  if (recordIndex) RecordState(&m_index[endRow]);
  return nullptr;
}

IPlavexError* CZrJpegReader::DecodeBandAt(int32_t band) {
  if (!m_destination || m_bandRows <= 0) return JERR(zrerr::kNotAvailable);
  const uint32_t outH = OutputHeight();
  if (band < 0 || static_cast<uint64_t>(band) * m_bandRows >= outH) {
    return JERR(zrerr::kBadArgument);
  }
  const uint32_t first = static_cast<uint32_t>(band) * static_cast<uint32_t>(m_bandRows);
  const uint32_t last = std::min(first + static_cast<uint32_t>(m_bandRows), outH);
  if (m_progressive) {
    // No random access into progressive data: decode in order up to the band.
    if (!m_progressiveDecoder) return JERR(m_progressiveShort ? zrerr::kShortData : zrerr::kNotAvailable);
    uint32_t done = 0, total = 0;
    while (!m_progressiveDecoder->IsDone()) {
      m_progressiveDecoder->GetProgress(&done, &total);
      if (done >= last) break;
      IPlavexError* err = m_progressiveDecoder->DecodeRows(m_destination);
      if (err) return JADD(err);
      uint32_t after = 0;
      m_progressiveDecoder->GetProgress(&after, &total);
      if (!m_progressiveDecoder->IsDone() && after <= done) {
        return JERR(zrerr::kNotAvailable);
      }
    }
    return nullptr;
  }
  if (!m_mcuRoutine || m_blocks.empty()) return JERR(zrerr::kBadScan);
  if (!m_indexBuilt) {
    IPlavexError* err = CheckScanCanHoldFrame(2);
    if (err) return err;
  }
  if (m_band.size() < m_bandBytes) {
    // Every MCU writes all its pixels, so the buffer needs no clearing.
    try {
      m_band.resize(m_bandBytes);
    } catch (const std::bad_alloc&) {
      return JERR(zrerr::kOutOfMemory);
    }
  }
  const uint32_t outMcuH = m_mcuHeight / m_scale;
  const uint32_t mcuRows = (m_height + m_mcuHeight - 1) / m_mcuHeight;
  if (!m_indexBuilt) {
    try {
      m_index.assign(mcuRows + 1, McuRowState());
    } catch (const std::bad_alloc&) {
      return JERR(zrerr::kOutOfMemory);
    }
    // The first call decodes the whole image, delivers every row and
    // records where each MCU row starts.
    IPlavexError* err = DecodeMcuRows(0, mcuRows, true, 0, outH);
    if (err) return err;
    m_indexBuilt = true;
    return nullptr;
  }
  const uint32_t c0 = first / outMcuH;
  const uint32_t c1 = std::min((last + outMcuH - 1) / outMcuH, mcuRows);
  return DecodeMcuRows(c0, c1, false, first, last);
}
