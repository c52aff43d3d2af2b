#include "filelib/properties/CZrPropertyTable.h"

#include <new>

#include "filelib/properties/CZrDefaultIccProfile.h"
#include "filelib/properties/CZrIccProfileAccessor.h"
#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/CameraModelCode.h"
#include "filelib/properties/ZrPropertyBytes.h"
#include "zrwin/zrabi.h"

namespace {

typedef CZrPropertyTable::Row Row;

const Row kRows[] = {
    {1, 0x4, 256, 0x10000},        {2, 0x4, 257, 0x10001},        {3, 0x4, 258, 0x0102},
    {4, 0x4, 262, 0x0106},         {6, 0x8, 282, 0x10003},        {7, 0x8, 283, 0x10003},
    {8, 0x1002, 306, 0x0132},      {9, 0x2, 270, 0x010E},         {10, 0x2, 271, 0x010F},
    {11, 0x2, 272, 0x0110},        {12, 0x2, 305, 0x0131},        {13, 0x2, 315, 0x013B},
    {14, 0x2, 33432, 0x8298},      {17, 0x2, 37510, 0x9286},      {18, 0x2, 33434, 0x829A},
    {19, 0x2, 33437, 0x829D},      {20, 0x4, 34850, 0x8822},      {21, 0x2, 36864, 0x9000},
    {22, 0x8, 37380, 0x9204},      {23, 0x4, 37383, 0x9207},      {24, 0x1001, 37385, 0x9209},
    {25, 0x8, 37386, 0x920A},      {15, 0x1, 34675, 0x8773},      {16, 0x1, 33723, 0x83BB},
    {26, 0x2, 0x80002, 0x80002},   {28, 0x4, 0x80004, 0x80004},   {29, 0x800A, 0x80005, 0x80005},
    {30, 0x4, 0x80006, 0x80006},   {31, 0x4, 0x80007, 0x80007},   {32, 0x4, 0x80008, 0x80008},
    {33, 0x4, 0x80009, 0x80009},   {34, 0x4, 0x8000B, 0x8000B},   {35, 0x1001, 0x8000D, 0x8000D},
    {36, 0x8, 0x8000E, 0x8000E},   {37, 0x4, 0x8000F, 0x8000F},   {38, 0x4, 0x80080, 0x80080},
    {39, 0x4, 0x80081, 0x80081},   {40, 0x4, 0x80082, 0x80082},   {41, 0x8002, 0x80084, 0x80084},
    {42, 0x8006, 0x80083, 0x80083}, {43, 0x8, 0x80086, 0x80086},  {44, 0x4, 0x8008A, 0x80088},
    {45, 0x4, 0x8008B, 0x80088},   {46, 0x8003, 0x8008C, 0x8008C}, {47, 0x4, 0x8008D, 0x8008D},
    {48, 0x8009, 0x8008E, 0x8008E}, {49, 0x9, 0x80092, 0x80092},  {50, 0x9, 0x80094, 0x80094},
    {51, 0x4, 0x8009D, 0x8009D},   {52, 0x4, 0x30001, 0x30001},   {53, 0x8004, 0x30002, 0x30002},
    {54, 0x4, 0x30003, 0x30003},   {55, 0x8004, 0x30004, 0x30004}, {56, 0x8, 0x30006, 0x30006},
    {57, 0x8005, 0x30007, 0x30007}, {58, 0x2, 0x30008, 0x30008},  {59, 0x2, 0x30012, 0x30012},
    {0, 0, -1, 0xFFFFFFFFu},
};

// The profile row used when the store lacks the width.
const Row kFallbackRows[] = {
    {15, 0x1, 34675, 34675},
    {0, 0, -1, 0xFFFFFFFFu},
};

// Camera whose stored resolution is not used: it reports 300 dpi.
const uint32_t kFixedResolutionModel = 259;
const double kFixedResolution = 300.0;

}  // namespace

const Row* CZrPropertyTable::GetRows() { return kRows; }

ZrflResult CZrPropertyTable::AddRows(const Row* rows, CZrImageInfo* store, bool skipPresentIds) {
  for (const Row* row = rows; row->propertyId != -1; ++row) {
    if (!store->HasKey(row->key, 0)) continue;
    if (m_accessors.count(row->propertyId)) {
      if (skipPresentIds) continue;
      return kZrflBadParameter;
    }
    CZrPropertyAccessor* made = nullptr;
    if (CZrPropertyAccessor::Create(row->classId, &made) != kZrflOk) return kZrflOutOfMemory;
    std::unique_ptr<CZrPropertyAccessor> accessor(made);
    accessor->SetStore(store);
    accessor->SetValueType(row->valueType);
    accessor->SetKey(row->key);
    if (row->classId == 15) {
      static_cast<CZrIccProfileAccessor*>(made)->SetColourModeOverride(m_colourModeOverride);
    }
    try {
      m_accessors.emplace(row->propertyId, std::move(accessor));
    } catch (const std::bad_alloc&) {
      return kZrflOutOfMemory;
    }
  }
  return kZrflOk;
}

ZrflResult CZrPropertyTable::Build(CZrImageInfo* store, uint32_t colourModeOverride) {
  if (!store) return kZrflBadParameter;
  m_store = store;
  m_colourModeOverride = colourModeOverride;
  ZrflResult r = AddRows(kRows, store, false);
  if (r != kZrflOk) return r;
  // The fallback row names the profile key again: an id already listed is
  // kept as it is rather than failing the open.
  if (!store->HasKey(kZrKeyWidth, 0)) return AddRows(kFallbackRows, store, true);
  return kZrflOk;
}

ZrflResult CZrPropertyTable::ListIds(uint32_t* block) const {
  uint32_t* ids = ZrWordToPtr<uint32_t>(block[kPropWordType]);
  block[kPropWordId] = 0;
  if (!ids) {
    block[kPropWordId] = GetCount();
    return kZrflOk;
  }
  for (const auto& kv : m_accessors) {
    ids[block[kPropWordId]] = static_cast<uint32_t>(kv.first);
    ++block[kPropWordId];
  }
  return kZrflOk;
}

CZrPropertyAccessor* CZrPropertyTable::Find(int32_t id) const {
  auto it = m_accessors.find(id);
  return it == m_accessors.end() ? nullptr : it->second.get();
}

ZrflResult CZrPropertyTable::GetProperty(uint32_t* block) const {
  int32_t id = static_cast<int32_t>(block[kPropWordId]);
  CZrPropertyAccessor* accessor = Find(id);
  if (!accessor) {
    if (id == static_cast<int32_t>(kIccProfileId) && m_store) {
      return CZrDefaultIccProfile::Answer(m_store, m_colourModeOverride, block);
    }
    return kZrflBadParameter;
  }
  if ((id == kResolutionX || id == kResolutionY) && CameraModelCode(m_store) == kFixedResolutionModel) {
    uint8_t* buffer = ZrWordToPtr<uint8_t>(block[kPropWordBuffer]);
    if (!buffer) {
      block[kPropWordType] = kZrflValueDouble;
      block[kPropWordSize] = 8;
      return kZrflOk;
    }
    if (block[kPropWordSize] < 8) return kZrflBadParameter;
    ZrPutDouble(buffer, kFixedResolution);
    return kZrflOk;
  }
  return accessor->Get(block);
}
