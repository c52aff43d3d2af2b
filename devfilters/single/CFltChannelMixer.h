// Channel mixer: turns a three-channel image neutral. Every output pixel
// gets, in all three channels, the luma mix 0.299 c0 + 0.587 c1 + 0.114 c2
// of its source pixel (channels in storage order, whatever the colour space
// calls them), computed exactly in integers: floor((299 c0 + 587 c1 +
// 114 c2) / 1000), so every neutral grey stays itself.
#pragma once
#include "framework/CPlavexFilterBase.h"

class CFltChannelMixer : public CPlavexFilterBase {
 public:
  enum { kFilterCode = PLAVEX_FOURCC('M', 'i', 'x', 'r') };

  explicit CFltChannelMixer(IPlavexManager* manager);
  ~CFltChannelMixer() override;

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;

  // Channels of the colour spaces the mixer knows, 0 for any other.
  static long ChannelCount(long colorSpace);
  // The mix of one pixel: the weights 0.299, 0.587 and 0.114 in thousandths.
  static unsigned long Mix(unsigned long c0, unsigned long c1, unsigned long c2) {
    return (299u * c0 + 587u * c1 + 114u * c2) / 1000u;
  }

 protected:
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

 private:
  // The channel count a source must have.
  long m_nOutputChannels;
};
