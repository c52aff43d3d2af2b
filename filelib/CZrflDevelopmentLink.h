// A session's link to the development pipeline of its raw file or file with
// development settings: the pipeline object, the output options and output
// description the session passes to it (kept pending while the session has
// no head image), and the pipeline's developed output once built.
#pragma once
#include <cstdint>

#include "filelib/core/ZrflResult.h"
#include "filelib/ZrflSessionView.h"

class IPlavexDataSource;
class IPlavexImage;
class IPlavexManager;
class IZrImageInfo;
class IZrnFilterChain;

class CZrflDevelopmentLink {
 public:
  enum { kPathBytes = 260 };

  CZrflDevelopmentLink() = default;
  ~CZrflDevelopmentLink();
  CZrflDevelopmentLink(const CZrflDevelopmentLink&) = delete;
  CZrflDevelopmentLink& operator=(const CZrflDevelopmentLink&) = delete;

  // Creates the pipeline object and prepares it on the head image and the
  // store; the object stays (and reports the failure) when preparing fails.
  ZrflResult Create(IPlavexManager* manager, IPlavexImage* head, IZrImageInfo* store);
  bool Exists() const { return m_chain != nullptr; }
  // The 20-byte output options of the session's De-Bayer method and output
  // mode.
  ZrflResult SendOutputOptions(const ZrflSessionView& view);
  // The output description for a size in the frame of the session's
  // development (0 x 0: the native size): the output orientation composed
  // with the session's orientation, the bytes per sample and the profile
  // of the colour-management mode.
  ZrflResult SendOutputSettings(const ZrflSessionView& view, int32_t width, int32_t height);
  // The options change with the De-Bayer method: they go with the next
  // source.
  void MarkOptionsPending() { m_optionsPending = m_chain != nullptr; }
  // Hands the head image to the pipeline and sends what waited for it.
  ZrflResult LinkChainSource(const ZrflSessionView& view);
  // The developed size (as delivered) and the output profile path.
  ZrflResult GetOutputInfo(uint32_t* width, uint32_t* height, char (*profile)[kPathBytes]);
  // The developed image source, built when missing.
  ZrflResult CreatePipeline(IPlavexDataSource** output);
  IPlavexDataSource* GetOutput() const { return m_output; }
  // Deletes the pipeline (the settings stay) before the image it reads goes.
  void ClosePipeline();
  void Release();

 private:
  IZrnFilterChain* m_chain = nullptr;
  IPlavexDataSource* m_output = nullptr;
  bool m_optionsPending = false;
  bool m_settingsPending = false;
  int32_t m_pendingWidth = 0;
  int32_t m_pendingHeight = 0;
};
