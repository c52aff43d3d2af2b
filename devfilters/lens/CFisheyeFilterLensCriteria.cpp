/*
 * Compares cache keys, makes the empty lens object and fills it from the model's file. The cache
 * calls CreateLensInformation when its holder is empty and then ReadLensFile, which needs an
 * object in the holder. Both return null on success; on an error the cache discards key and object
 * together.
 */
#include "devfilters/lens/CFisheyeFilter.h"

#include <new>
#include <typeinfo>
#include <vector>

#include "devfilters/lens/ZrLensFile.h"
#include "framework/base/ZrErrorCodes.h"
#include "zrwin/zrcrt.h"

namespace {

const long kSrc = CFisheyeFilter::kFilterCode;

// Reads at most size bytes from fd into buffer; -1 on a read failure.
long ReadUpTo(int fd, uint8_t* buffer, long size) {
  long total = 0;
  while (total < size) {
    // One read may deliver less than asked, so the loop goes on until the buffer is full or a read
    // returns 0 at the end of the file. The total can therefore be below size without being an
    // error.
    const int n = zrwin::_read(fd, buffer + total, static_cast<unsigned int>(size - total));
    if (n < 0) return -1;
    if (n == 0) break;
    total += n;
  }
  return total;
}

}  // namespace

bool CFisheyeFilter::CLensCriteria::Matches(const CLensCriteria& other) const {
  return typeid(*this) == typeid(other) && m_model == other.m_model;
}

IPlavexError* CFisheyeFilter::CLensCriteria::CreateLensInformation(CZrLensInformation::Holder& holder) const {
  CZrLensInformation* object = new (std::nothrow) CZrLensInformation;
  if (!object) return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
  holder.Attach(object);
  return nullptr;
}

IPlavexError* CFisheyeFilter::CLensCriteria::ReadLensFile(CZrLensInformation::Holder& holder) const {
  char path[260];
  if (GetLensFilePath(path, m_model) != 0)
    return IPlavexError::Add(nullptr, kSrc, __LINE__, 0, zrerr::kUnsupported,
                             "Error: fisheye lens model is not supported.");
  CZrLensInformation* object = holder.Get();
  // Checked before the file is opened, so this return has no descriptor to close.
  if (!object) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);

  const int fd = zrwin::_open(path, _O_RDONLY | _O_BINARY);
  if (fd < 0) return PLAVEX_NEW(kSrc, 0, zrerr::kLensFileUnreadable);
  // The size decides before anything is read: only a whole record can be a
  // lens file. One byte more is read to see a file that grew meanwhile.
  IPlavexError* err = nullptr;
  // Seeking to the end gives the size but leaves the position there; without the seek back to the
  // start below, the first read would return 0 bytes.
  const long size = zrwin::_lseek(fd, 0, SEEK_END);
  if (size < 0) {
    err = PLAVEX_NEW(kSrc, 0, zrerr::kLensFileUnreadable);
  } else if (size != CZrLensInformation::kRecordSize) {
    err = PLAVEX_NEW(kSrc, 0, zrerr::kLensFileBad);
  } else if (zrwin::_lseek(fd, 0, SEEK_SET) != 0) {
    err = PLAVEX_NEW(kSrc, 0, zrerr::kLensFileUnreadable);
  } else {
    std::vector<uint8_t> bytes;
    try {
      bytes.resize(CZrLensInformation::kRecordSize + 1);
    } catch (const std::bad_alloc&) {
      err = PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
    }
    if (!err) {
      const long got = ReadUpTo(fd, bytes.data(), static_cast<long>(bytes.size()));
      if (got < 0)
        err = PLAVEX_NEW(kSrc, 0, zrerr::kLensFileUnreadable);
      else if (object->Read(bytes.data(), got) == 0)
        err = PLAVEX_NEW(kSrc, 0, zrerr::kLensFileBad);
    }
  }
  // Every path after a successful open ends here, which is why the branches above set err instead
  // of returning and the allocation failure is caught.
  zrwin::_close(fd);
  return err;
}
