// The key of the lens cache: one lens model id. It makes an empty lens
// information for a holder and loads the model's lens file into it.
#pragma once
#include "devfilters/lens/CFisheyeFilter.h"

class CFisheyeFilter::CLensCriteria {
 public:
  explicit CLensCriteria(uint8_t model) : m_model(model) {}
  virtual ~CLensCriteria() {}

  uint8_t GetModel() const { return m_model; }
  void SetModel(uint8_t model) { m_model = model; }
  // Same class and the same model id.
  bool Matches(const CLensCriteria& other) const;

  // A new empty lens information, attached to holder (1005 when out of
  // memory).
  IPlavexError* CreateLensInformation(CZrLensInformation::Holder& holder) const;
  // Loads the lens file of the model into the holder's object: 3000 when
  // the file is not one whole lens record (its size is checked before
  // anything is read), 3001 when it is missing or cannot be read, 1005 when
  // out of memory, 1013 for a model without a file.
  IPlavexError* ReadLensFile(CZrLensInformation::Holder& holder) const;

 private:
  uint8_t m_model;
};
