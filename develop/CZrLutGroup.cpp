/*
 * Keeps an owned list of curve channels, begun with a master in slot 0, and stores it with the
 * shared contrast as one versioned record. Channels are reached by index or by id, with -1 for the
 * current one. Write puts a header before the channels' own nested records. Read first builds a
 * full set of new channels from such a record, and touches the existing ones only when every
 * nested record has loaded.
 */
#include "develop/CZrLutGroup.h"

#include <cstring>
#include <new>

#include "develop/CZrHueChannel.h"
#include "develop/ZrStateReader.h"
#include "develop/ZrStateWriter.h"

namespace {
// Write puts these bytes first and Read returns 0 for a record that does not match them, so
// changing them shuts out existing records.
const uint8_t kId[16] = {0x9d, 0xdc, 0x7d, 0x00, 0x65, 0xd4, 0x11, 0xd1,
                         0x91, 0x94, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};
const ZrRGB kBlack = {0, 0, 0};

void DeleteAll(std::vector<CZrLutChannelBase*>& v) {
  for (CZrLutChannelBase* c : v) delete c;
  v.clear();
}
}  // namespace

const uint8_t* CZrLutGroup::GetStateID() const { return kId; }
const uint8_t* CZrLutGroup::StateId() { return kId; }

CZrLutGroup::CZrLutGroup() {
  CZrLutChannel* master = new CZrLutChannel(this, 0, kBlack, kBlack, kBlack);
  m_channels.push_back(master);
}

CZrLutGroup::~CZrLutGroup() { DeleteAll(m_channels); }

uint32_t CZrLutGroup::GetModifiedFlags(uint32_t mask) const {
  uint32_t f = 0;
  for (const CZrLutChannelBase* c : m_channels) f |= c->GetModifiedFlags(mask);
  return f & mask;
}

CZrLutChannelBase* CZrLutGroup::GetChannel(int32_t index) const {
  if (index == -1) index = m_current;
  if (index < 0 || index >= GetChannelCount()) return nullptr;
  return m_channels[(size_t)index];
}

int32_t CZrLutGroup::IndexOfChannelId(int32_t channelId) const {
  if (channelId == -1) return m_current;
  for (size_t i = 0; i < m_channels.size(); ++i)
    if ((int32_t)m_channels[i]->GetChannelId() == channelId) return (int32_t)i;
  return -1;
}

CZrLutChannelBase* CZrLutGroup::GetChannelById(int32_t channelId) const {
  return GetChannel(IndexOfChannelId(channelId));
}

// The group owns the channel only if this returns true; after false it still belongs to the
// caller, which is why CreateChannel deletes it.
bool CZrLutGroup::AddChannel(CZrLutChannelBase* channel) {
  if (!channel || m_channels.size() >= (size_t)kMaxChannels) return false;
  try {
    m_channels.push_back(channel);
  } catch (const std::bad_alloc&) {
    return false;
  }
  channel->SetGroup(this);
  if (m_current == -1) m_current = GetChannelCount() - 1;
  return true;
}

CZrLutChannel* CZrLutGroup::CreateChannel(int32_t channelId, const ZrRGB& curve, const ZrRGB& start,
                                          const ZrRGB& end) {
  CZrLutChannel* c = new (std::nothrow) CZrLutChannel(this, (uint32_t)channelId, curve, start, end);
  if (!c) return nullptr;
  if (!AddChannel(c)) {
    delete c;
    return nullptr;
  }
  return c;
}

void CZrLutGroup::RemoveColourChannels() {
  for (size_t i = 1; i < m_channels.size(); ++i) delete m_channels[i];
  // Slot 0 survives; the deleted pointers must leave the list before anything walks it again.
  if (m_channels.size() > 1) m_channels.resize(1);
  m_current = m_channels.empty() ? -1 : 0;
}

void CZrLutGroup::ResetAll(uint8_t flag) {
  if (flag) m_contrast1 = 0.0;
  for (CZrLutChannelBase* c : m_channels) c->Reset(flag, 1);
}

int32_t CZrLutGroup::Write(uint8_t* buffer, int32_t size) {
  CZrStateWriter w(buffer, size);
  // Read looks for 0xFF in the first byte and the version in the second. The fields that follow
  // must keep the order in which Read takes them.
  w.Begin(kId, (uint16_t)(0xFF | (kVersion << 8)));  // the mark 0xFF, then 3
  w.U8((uint8_t)m_groupIndex);
  w.U8((uint8_t)m_channels.size());
  w.U8((uint8_t)m_current);
  w.F64(m_contrast1);
  for (CZrLutChannelBase* c : m_channels) w.Nested(*c);
  return w.Finish();
}

int32_t CZrLutGroup::Read(const uint8_t* buffer, int32_t size) {
  CZrStateReader r(buffer, size);
  // A record that ends before its version has nothing to read.
  if (size < 18 || !r.BeginId(kId)) return 0;
  // The 18 bytes required above are the 16 of the id and these two, so both can be looked at
  // before the layout is known.
  const uint8_t* mark = r.Here();
  int version = 1;
  // Version 1 has no mark: its first byte is already the channel count. A 0xFF followed by 0 or 1
  // is therefore read as a version 1 record with 255 channels.
  if (mark[0] == 0xFF) {
    if (mark[1] == 2) version = 2;
    else if (mark[1] == 3) version = 3;
    else if (mark[1] > 3) return 0;  // a layout this reader does not know
  }
  if (version == 2) r.Skip(3);
  if (version == 3) {
    r.Skip(2);
    r.SkipLength();
    uint8_t index;
    if (r.U8(&index)) m_groupIndex = index;
  }
  uint8_t count = 0;
  bool haveCount = r.U8(&count);
  uint8_t current = 0;
  bool haveCurrent = r.U8(&current);
  r.F64(&m_contrast1);
  // A record that ends before its channel count names no channels.
  if (!haveCount) return r.Result();
  int32_t cur = haveCurrent ? (int32_t)current : m_current;
  // An empty list has no current channel, and an index beyond the list falls back to the first.
  if (count == 0) cur = -1;
  else if (cur < 0 || cur >= count) cur = 0;

  std::vector<CZrLutChannelBase*> fresh;
  std::vector<int64_t> positions;
  for (int i = 0; i < count; ++i) {
    const uint8_t* id = r.Bytes(16);
    // Steps back over the id, because the channel's own Read starts at it.
    r.Skip(-16);
    CZrLutChannelBase* c = nullptr;
    if (id) {
      if (std::memcmp(id, CZrLutChannel::StateId(), 16) == 0)
        c = new (std::nothrow) CZrLutChannel(this, (uint32_t)-1, kBlack, kBlack, kBlack);
      else if (std::memcmp(id, CZrHueChannel::StateId(), 16) == 0)
        c = new (std::nothrow) CZrHueChannel(this, (uint32_t)-1);
    }
    int32_t used = 0;
    if (c) {
      int64_t left = r.Remaining();
      used = c->Read(r.Here(), (int32_t)left);
    }
    // An unknown id, a failed channel or one running past the buffer gives up the whole load; the
    // new channels are freed and the existing ones stay.
    if (!c || used == 0 || r.Total() + used > size) {
      delete c;
      DeleteAll(fresh);
      return 0;
    }
    fresh.push_back(c);
    // The start of each record is kept so that existing channels can read it a second time below.
    positions.push_back(r.Total());
    r.Skip(used);
  }

  bool sameLayout = fresh.size() == m_channels.size();
  for (size_t i = 0; sameLayout && i < fresh.size(); ++i)
    sameLayout = std::memcmp(fresh[i]->GetStateID(), m_channels[i]->GetStateID(), 16) == 0;
  if (sameLayout) {
    // Keep the channel objects others may point to; they read their records again.
    for (size_t i = 0; i < fresh.size(); ++i)
      m_channels[i]->Read(buffer + positions[i], (int32_t)(size - positions[i]));
    DeleteAll(fresh);
  } else {
    // Here the old channel objects are destroyed, so pointers to them held elsewhere end with this
    // load.
    DeleteAll(m_channels);
    m_channels.swap(fresh);
    for (CZrLutChannelBase* c : m_channels) c->SetGroup(this);
  }
  m_current = cur;
  if (version < 3) {
    // Records before version 3 carry no group index here, so it is set from the channels' flags.
    // This has to wait until the loaded channels are in place.
    uint32_t f = GetModifiedFlags(0xFFFFFFFFu);
    if ((f & 0x1) && !(f & 0x2)) m_groupIndex = 2;
  }
  return r.Result();
}
