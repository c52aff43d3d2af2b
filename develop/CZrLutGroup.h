// A curves adjustment: an ordered list of channels (channel 0 the master,
// further channels red, green and blue curves or hue curves), the group's
// contrast values and its index among the container's groups. A top-level
// settings record, version 3.
#pragma once
#include <cstdint>
#include <vector>

#include "develop/CZrLutChannel.h"
#include "develop/IZrState.h"

class CZrLutGroup : public IZrState {
 public:
  enum { kVersion = 3, kHeaderSize = 33, kMaxChannels = 255 };

  CZrLutGroup();
  CZrLutGroup(const CZrLutGroup&) = delete;
  CZrLutGroup& operator=(const CZrLutGroup&) = delete;

  int32_t Write(uint8_t* buffer, int32_t size) override;
  int32_t Read(const uint8_t* buffer, int32_t size) override;
  const uint8_t* GetStateID() const override;
  static const uint8_t* StateId();
  virtual ~CZrLutGroup();                                      // 4
  virtual uint32_t GetModifiedFlags(uint32_t mask) const;      // 5
  virtual void SetGroupIndex(uint32_t index) { m_groupIndex = index; }  // 6
  virtual uint32_t GetGroupIndex() const { return m_groupIndex; }       // 7

  int32_t GetChannelCount() const { return (int32_t)m_channels.size(); }
  CZrLutChannelBase* GetChannel(int32_t index) const;
  int32_t IndexOfChannelId(int32_t channelId) const;
  CZrLutChannelBase* GetChannelById(int32_t channelId) const;
  // Takes ownership; false (and nothing taken) when the group is full or memory ran out.
  bool AddChannel(CZrLutChannelBase* channel);
  CZrLutChannel* CreateChannel(int32_t channelId, const ZrRGB& curve, const ZrRGB& start, const ZrRGB& end);
  void RemoveColourChannels();
  void ResetAll(uint8_t flag);
  bool IsUnchanged() const { return GetModifiedFlags(0xFFFFFFFFu) == 0; }
  int32_t GetCurrentChannel() const { return m_current; }
  void SetCurrentChannel(int32_t index) { m_current = index; }

  double m_contrast1 = 0.0;  // contrast factor 2^contrast for the master
  double m_contrast2 = 0.0;  // used for tables from the snapshot

 private:
  std::vector<CZrLutChannelBase*> m_channels;
  uint32_t m_groupIndex = 1;
  int32_t m_current = 0;
};
