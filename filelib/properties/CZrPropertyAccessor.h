// One host-visible property: a metadata key, a host value type and the
// conversion of the stored value into the host's form (command 82). This
// class is the generic accessor; the conversions are its subclasses.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "filelib/core/ZrInfoTypes.h"
#include "filelib/properties/ZrflPropertyBlock.h"
#include "filelib/core/ZrflResult.h"
#include "plavex/PlavexError.h"

class CZrImageInfo;

class CZrPropertyAccessor {
 public:
  enum : int { kFirstClass = 1, kLastClass = 59 };

  // The accessor of a class id; 8 (and a null *out) for an id outside 1 to
  // 59, for id 27, or when memory runs out.
  static ZrflResult Create(int classId, CZrPropertyAccessor** out);

  CZrPropertyAccessor() = default;
  CZrPropertyAccessor(const CZrPropertyAccessor&) = delete;
  CZrPropertyAccessor& operator=(const CZrPropertyAccessor&) = delete;

  virtual void SetText(const char* text);
  virtual uint32_t GetStoreSize() const;
  virtual uint32_t GetStoreType() const;
  virtual int32_t GetValueType() const;
  virtual ZrflResult Get(uint32_t* block);
  virtual void SetValueType(int32_t type);
  virtual void SetKey(ZrInfoKey key);
  virtual void SetStore(CZrImageInfo* store);
  virtual ZrflResult Set(uint32_t* block);
  virtual ZrflResult Delete(uint32_t* block);
  virtual ~CZrPropertyAccessor() {}

  ZrInfoKey GetKey() const { return m_key; }

 protected:
  // The generic reading and writing on the caller's block.
  ZrflResult GenericGet(uint32_t* block);
  ZrflResult GenericSet(uint32_t* block);
  // The stored value of key (directory 0) in the store's own type, padded
  // with zero bytes to at least minSize bytes and one byte beyond its size.
  ZrflResult ReadStored(ZrInfoKey key, std::vector<uint8_t>* bytes, uint32_t* size,
                        uint32_t minSize = 0) const;
  // ReadStored for a reading: a value of fewer than need bytes (empty, or
  // too short for what the property delivers) answers 4, as a key the store
  // lacks, so that no reading succeeds without writing its value.
  ZrflResult ReadValue(ZrInfoKey key, std::vector<uint8_t>* bytes, uint32_t* size, uint32_t need,
                       uint32_t minSize = 0) const;
  // A query of a property whose value must hold need bytes: 4 as ReadValue
  // answers, else Answer.
  ZrflResult AnswerQuery(uint32_t* block, uint32_t size, uint32_t need) const;
  // Writes a value of (type, size) into directory 0; 4 when refused.
  ZrflResult WriteStored(ZrInfoKey key, uint32_t type, uint32_t size, const void* data);
  // A query fills the host value type and the size and returns 0.
  ZrflResult Answer(uint32_t* block, uint32_t size) const;
  // Room for need bytes in the caller's buffer as word 5 states it.
  static bool HasRoom(const uint32_t* block, uint32_t need);
  static uint8_t* BufferOf(const uint32_t* block);
  // Copies a text with its NUL into the buffer when it fits; 4 otherwise.
  static ZrflResult CopyText(uint32_t* block, const std::string& text);
  static ZrflResult MapError(IPlavexError* err);

  // Values of 4 bytes or less hold none of the records that the record
  // readings deliver (a rational, a double, a coordinate, a lens record).
  enum : uint32_t { kRecordValueBytes = 5 };

  int32_t m_valueType = 0;
  ZrInfoKey m_key = 0;
  CZrImageInfo* m_store = nullptr;
  std::string m_text;
};
