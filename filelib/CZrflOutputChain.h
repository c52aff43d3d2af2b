// The session's output chain for images without a development chain: a
// framework container of a scale filter, a flip-and-rotate filter and a
// colour-management filter with its engine settings, in this order, fed
// by the head image. Filters with nothing to do stay disabled and pass
// their source through.
#pragma once
#include <cstdint>

#include "filelib/core/ZrflResult.h"
#include "filelib/ZrflSessionView.h"

class CPlavexFilterScale;
class CPlavexFilterTransform;
class CPlavexFilterVRX;
class CPlavexFilterVRXEngine;
class IPlavexDataSource;
class IPlavexFilterContainer;
class IPlavexImage;

class CZrflOutputChain {
 public:
  CZrflOutputChain() = default;
  ~CZrflOutputChain();
  CZrflOutputChain(const CZrflOutputChain&) = delete;
  CZrflOutputChain& operator=(const CZrflOutputChain&) = delete;

  // Sets the filters up for the view's settings and connects the session's
  // head image; nothing when already built. Any failure releases the
  // filters.
  ZrflResult Build(const ZrflSessionView& view);
  bool IsBuilt() const { return m_built; }
  // A setting changed: the next output builds the chain again.
  void Invalidate() { m_built = false; }
  // Set when a filter of the chain has work to do.
  bool IsColourManaged() const { return m_cmsFlag; }
  // The chain's output, or null when no chain exists.
  IPlavexDataSource* GetOutput() const;
  // The last filter, which eager processing runs.
  CPlavexFilterVRX* GetLastFilter() const { return m_vrx; }
  bool Exists() const { return m_container != nullptr; }
  // Tells the head image's destinations of a complete change and takes the
  // chain off the head image, before the head image goes.
  ZrflResult Detach(IPlavexImage* head);
  // Deletes the filters and the engine settings and releases the container.
  void Release();

  // Bits per component of the chain's input and output (valid once built).
  int32_t GetInputBits() const { return m_bitsIn; }
  int32_t GetOutputBits() const { return m_bitsOut; }

 private:
  ZrflResult Configure(const ZrflSessionView& view);

  IPlavexFilterContainer* m_container = nullptr;
  CPlavexFilterScale* m_scale = nullptr;
  CPlavexFilterTransform* m_transform = nullptr;
  CPlavexFilterVRX* m_vrx = nullptr;
  CPlavexFilterVRXEngine* m_engine = nullptr;
  bool m_built = false;
  bool m_cmsFlag = false;
  int32_t m_bitsIn = 8;
  int32_t m_bitsOut = 8;
};
