// A pass-through filter that only reserves a position in a chain; it carries
// a tag given when it is made and never touches data: every tile request
// goes to its source.
#pragma once
#include "framework/CPlavexFilterBase.h"

class CFltPlaceHolder : public CPlavexFilterBase {
 public:
  enum { kFilterCode = PLAVEX_FOURCC('P', 'H', 'l', 'd') };

  CFltPlaceHolder(IPlavexManager* manager, long tag);
  ~CFltPlaceHolder() override;

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;
  long GetTag() const { return m_nTag; }

 protected:
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

 private:
  long m_nTag;
};
