// The dust-removal filter ('dust', "Image Clarto"): brightens the pixels of
// its first source that lie under darkened values of a prepared dust
// context's gain map, by 128 / m for a map value m below 128, either on the
// values as they are or in linear light through the context's tone tables.
//
// The filter never reads the context it is handed: it keeps the context's
// stored form as a fingerprint and works from a twin rebuilt from it, so the
// owner may drop or replace its context at any time. A context that is not
// done, or that has no gain map, leaves the filter passing its source
// through. Pixels outside the gain map (which is centred on the image) are
// copied.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/CPlavexFilterBase.h"

class CFltDust : public CPlavexFilterBase {
 public:
  class CDustMapReader;
  class CDustDetector;
  class CDustProcess;

  enum : long { kFilterCode = PLAVEX_FOURCC('d', 'u', 's', 't') };

  explicit CFltDust(IPlavexManager* manager);
  ~CFltDust() override;

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;

  // True without a context, or when the context has no gain map.
  bool IsCopyThrough() const;
  // Direct: the gain works on the values as they are; else through the
  // context's tone tables. Notifies (code 0, the whole image) on a change
  // when asked, enabled and connected.
  IPlavexError* SetToneTableMode(bool direct, bool notify);
  // Takes the context (null for none). A done context is stored; an equal
  // stored form to the last one changes nothing. Otherwise the filter
  // rebuilds its twin, marks its cache stale and notifies as above. A store
  // error is returned with nothing changed but the context pointer.
  IPlavexError* SetDustProcess(CDustProcess* context, bool notify);

  bool IsDirectGain() const { return m_bDirect; }
  // The stored form of the context last accepted (empty when none).
  const std::vector<uint8_t>& GetFingerprint() const { return m_fingerprint; }
  // The twin the filter works from (null while it copies through).
  const CDustProcess* GetWorkingContext() const { return m_pTwin.get(); }

 protected:
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

 private:
  IPlavexError* NotifyWhole();

  // The context last handed in; kept as an identity only, never read.
  const CDustProcess* m_pContext;
  bool m_bDirect;
  std::vector<uint8_t> m_fingerprint;
  std::unique_ptr<CDustProcess> m_pTwin;
};
