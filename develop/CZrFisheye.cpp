/*
 * Stores the fisheye settings as a small framed record and reads them back; a foreign id or
 * another version returns 0 and leaves the object as it was.
 */
#include "develop/CZrFisheye.h"

#include "develop/ZrStateReader.h"
#include "develop/ZrStateWriter.h"

namespace {
// {237D932D-BB69-9B4F-887C-87CE3ACCD6EA}
const uint8_t kId[16] = {0x2D, 0x93, 0x7D, 0x23, 0x69, 0xBB, 0x4F, 0x9B,
                         0x88, 0x7C, 0x87, 0xCE, 0x3A, 0xCC, 0xD6, 0xEA};
}

const uint8_t* CZrFisheye::GetStateID() const { return kId; }
const uint8_t* CZrFisheye::StateId() { return kId; }

int32_t CZrFisheye::Write(uint8_t* buffer, int32_t size) {
  CZrStateWriter w(buffer, size);
  w.Begin(kId, kVersion);
  w.U8(m_alternateProjection ? 1 : 0);
  w.U32(m_mode);
  return w.Finish();
}

int32_t CZrFisheye::Read(const uint8_t* buffer, int32_t size) {
  CZrStateReader r(buffer, size);
  uint16_t version = 0;
  if (!r.Begin(kId, &version) || version != kVersion) return 0;
  r.SkipLength();
  // Fields are read into a fresh object, so what a short record lacks takes its default instead of
  // keeping an old value.
  CZrFisheye n;
  uint8_t flag;
  if (r.U8(&flag)) n.m_alternateProjection = flag != 0;
  r.U32(&n.m_mode);
  *this = n;
  return r.Result();
}
