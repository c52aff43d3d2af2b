// Value holder of one key of the metadata store. Get and Set take
// (type, size, buffer); the record-style holders take a request record and
// report its size.
#pragma once
#include <cstdint>

#include "plavex/PlavexError.h"

class CZrInfoValue {
 public:
  CZrInfoValue(uint32_t key, uint32_t type) : m_key(key), m_type(type) {}
  CZrInfoValue(const CZrInfoValue&) = delete;
  CZrInfoValue& operator=(const CZrInfoValue&) = delete;
  virtual ~CZrInfoValue() {}
  virtual uint32_t GetSize() const = 0;
  virtual IPlavexError* Get(uint32_t type, uint32_t size, void* buffer) const = 0;
  virtual IPlavexError* Set(uint32_t type, uint32_t size, const void* data) = 0;

  uint32_t GetKey() const { return m_key; }
  uint32_t GetType() const { return m_type; }

 protected:
  static IPlavexError* Fail(long code);

  uint32_t m_key;
  uint32_t m_type;
};
