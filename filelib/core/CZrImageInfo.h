// The library's metadata store.
#pragma once
#include <map>
#include <memory>

#include "filelib/core/CZrInfoValue.h"
#include "filelib/core/IZrImageInfo.h"

// Keeps typed metadata values in eleven directories, where each directory is a map from key number
// to a holder object. The dir argument picks the directory. The store owns directories and holders
// through unique_ptr, so dropping a directory frees its holders; the object itself cannot be
// copied, and CopyFrom works through the source's interface instead.
class CZrImageInfo : public IZrImageInfo {
 public:
  enum : uint32_t { kDirectoryCount = 11 };

  static IPlavexError* Create(CZrImageInfo** out);

  CZrImageInfo() = default;
  CZrImageInfo(const CZrImageInfo&) = delete;
  CZrImageInfo& operator=(const CZrImageInfo&) = delete;

  void Release() override;
  uint32_t GetCount(uint32_t dir) const override;
  IPlavexError* EnumerateKeys(ZrInfoKeyType* pairs, uint32_t count, uint32_t dir) const override;
  uint32_t GetValueType(ZrInfoKey key, uint32_t dir) const override;
  uint32_t GetValueSize(ZrInfoKey key, uint32_t dir) const override;
  IPlavexError* GetValue(ZrInfoKey key, uint32_t type, uint32_t size, void* buffer,
                         uint32_t dir) const override;
  IPlavexError* SetValue(ZrInfoKey key, uint32_t type, uint32_t size, const void* data,
                         uint32_t dir) override;
  IPlavexError* DeclareKey(ZrInfoKey key) override;
  IPlavexError* CreateKey(ZrInfoKey key, uint32_t tiffType, uint32_t dir) override;
  IPlavexError* RemoveKey(ZrInfoKey key, uint32_t dir) override;
  bool HasKey(ZrInfoKey key, uint32_t dir) const override;
  IPlavexError* CopyFrom(const IZrImageInfo* source) override;
  IPlavexError* Clear() override;
  IPlavexError* GetCameraModelCode(uint32_t* code) const override;
  ~CZrImageInfo() override;

 private:
  typedef std::map<uint32_t, std::unique_ptr<CZrInfoValue>> Directory;

  const CZrInfoValue* Find(ZrInfoKey key, uint32_t dir) const;
  // Takes the holder by value, so the caller gives it up even when the call fails.
  IPlavexError* Insert(uint32_t dir, std::unique_ptr<CZrInfoValue> holder);

  // Valid indexes are 0 to 10. A slot starts out null, so it must be tested before a key is looked
  // up in it.
  std::unique_ptr<Directory> m_dirs[kDirectoryCount];
};
