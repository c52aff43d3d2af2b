// The older compact cameras' maker-note layout, read onto the keys of the
// current layout; its embedded JPEG preview goes into an image record.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/ZrNumberText.h"
#include "readers/base/CZrTiffImageRecord.h"
#include "tiffmeta/CZrMakerNote.h"
#include "tiffmeta/ZrTiffCodes.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

using namespace zrtiff;

namespace {
const long kSrc = zrsrc::kMakerNote;

// Folds 1 to 12 into groups of three, so 1, 4, 7 and 10 give 0 and 5 gives (5 - 1) % 3 = 1. The
// range 17 to 20 collapses to 17, and other values pass unchanged.
int32_t Quality(uint32_t v) {
  if (v >= 1 && v <= 12) return static_cast<int32_t>((v - 1) % 3);
  if (v >= 17 && v <= 20) return 17;
  return static_cast<int32_t>(v);
}
int32_t ColourMode(uint32_t v) { return v == 1 ? 0 : v == 2 ? 1 : static_cast<int32_t>(v); }
// Values 0 to 4 index the table, so 2 becomes 258; larger ones are kept as they are. WhiteBalance
// does the same with seven entries.
int32_t Adjustment(uint32_t v) {
  static const int32_t kMap[5] = {1, 257, 258, 260, 264};
  return v <= 4 ? kMap[v] : static_cast<int32_t>(v);
}
int32_t WhiteBalance(uint32_t v) {
  static const int32_t kMap[7] = {0, 7, 3, 1, 2, 6, 4};
  return v <= 6 ? kMap[v] : static_cast<int32_t>(v);
}
int32_t LensAdapter(uint32_t v) {
  return v == 0 ? 0 : v == 1 ? 1 : v == 2 ? 0x3001 : static_cast<int32_t>(v);
}
}  // namespace

// Expects the stream at the version word, 6 bytes into the block, where DetectKind has put it.
// Entries are translated to the keys and codes of the current layout, and the byte order found on
// entry is restored on each return.
IPlavexError* CZrMakerNote::ReadCompactLayout(CZrTiffImageRecord* furtherRecord) {
  uint8_t savedSwap = m_stream.GetSwap();
  m_stream.SetSwap(0);
  uint16_t versionWord = 0, count = 0;
  IPlavexError* err = m_stream.ReadShort(&versionWord);
  if (!err) err = m_stream.ReadShort(&count);
  if (err || count == 0) {
    m_stream.SetSwap(savedSwap);
    return PLAVEX_ADD(kSrc, err);
  }
  bool compact = false, p350 = false;
  uint32_t modelSize = m_store->GetValueSize(kZrKeyModel, 0);
  // At most 5 bytes are fetched into 6, so the text stays terminated for strcmp. A longer name
  // cannot match these models, and a failed fetch counts as no match.
  if (m_store->HasKey(kZrKeyModel, 0) && modelSize <= 5) {
    char model[6] = {0};
    IPlavexError* merr = m_store->GetValue(kZrKeyModel, kZrTypeText, modelSize, model, 0);
    if (merr) {
      merr->Release();
    } else {
      compact = !std::strcmp(model, "P350") || !std::strcmp(model, "P320") || !std::strcmp(model, "P310");
      p350 = !std::strcmp(model, "P350");
    }
  }
  // The count was read with swap 0. One above 255 is taken to be in the other order, which then
  // holds for the entries as well.
  if (count > 255) {
    m_stream.SetSwap(1);
    count = CZrByteOrderStream::Swap16(count);
  }
  if (!InsideStream(blockPosition + 10, 12ull * count)) {
    m_stream.SetSwap(savedSwap);
    return PLAVEX_NEW(kSrc, 0, zrerr::kBadDirectoryData);
  }
  // End of the directory: 6 bytes of marker, 2 of version, 2 of count, 12 for each entry and 4 of
  // link. FixOffset uses it for the first offset, as with the plain layout.
  anchor = blockPosition + 14 + 12 * count;
  for (uint32_t i = 0; i < count && !err; ++i) {
    uint16_t tag;
    if ((err = m_stream.ReadShort(&tag))) break;
    uint32_t v = 0;
    switch (tag) {
      case 2: {
        uint8_t* text = nullptr;
        uint32_t n = 0;
        // The break leaves just the switch; the loop then stops because its condition tests err.
        if ((err = ReadText(&text, &n))) break;
        uint32_t have = n < 4 ? 4 : n;
        std::string s(reinterpret_cast<char*>(text), have);
        std::free(text);
        double d = ZrParseDouble(s.c_str());
        err = SetRecord(0x8000A, kZrTypeDoubles, &d, 8);
        break;
      }
      case 3: case 4: case 5: case 7: case 11: {
        if ((err = ReadLongValues(&v, 1))) break;
        if (tag == 7) {
          int32_t rec[2] = {WhiteBalance(v), 0};
          err = SetRecord(0x80005, 266, rec, 8);
          break;
        }
        int32_t code = tag == 3 ? Quality(v) : tag == 4 ? ColourMode(v)
                     : tag == 5 ? Adjustment(v) : LensAdapter(v);
        uint32_t key = tag == 3 ? 0x80004 : tag == 4 ? 0x80003 : tag == 5 ? 0x80080 : 0x80082;
        err = SetInts(key, &code, 1);
        break;
      }
      case 6: {
        uint16_t s = 0;
        if ((err = ReadShortValues(&s, 1))) break;
        // The pair holds a special code first and a plain number second. The same input differs by
        // model: 2 gives {0x8010, 0} on the three compact models and {0, 200} on others. A value
        // without a case stores {0, 0}.
        uint16_t pair[2] = {0, 0};
        int32_t setting = -1;
        switch (s) {
          case 0:
            // P320 and P310 get 0x8009 here without a setting, while P350 is handled like the
            // models outside the group.
            if (compact && !p350) {
              pair[0] = 0x8009;
            } else {
              pair[0] = 0x8008;
              setting = 0x8008;
            }
            break;
          case 1: case 5: pair[1] = 100; break;
          case 2:
            if (compact) {
              pair[0] = 0x8010;
              setting = 0x8010;
            } else {
              pair[1] = 200;
            }
            break;
          case 3: case 7: pair[1] = 400; break;
          case 4:
            if (compact) {
              pair[0] = 0x8011;
              setting = 0x8011;
            } else {
              pair[0] = 0x8009;
            }
            break;
          case 6: pair[1] = 200; break;
          default: break;
        }
        if ((err = SetRecord(0x80002, 260, pair, 4))) break;
        // The initial -1 means that no setting was chosen, and key 0x8000F is then left alone.
        if (setting >= 0) err = SetInts(0x8000F, &setting, 1);
        break;
      }
      case 8: err = ReadTypedEntry(0x80085, 4); break;
      case 10: err = ReadTypedEntry(0x80086, 4); break;
      case 0x100: {
        uint16_t type;
        uint32_t n, value;
        if ((err = ReadTypeCount(&type, &n)) || (err = m_stream.ReadLong(&value))) break;
        // The entry describes the embedded JPEG, with the count as its length and the value field
        // as its offset. Compression 6 is the TIFF code for JPEG. Without a record to fill, the
        // entry has still been consumed in full.
        if (type == kUndefined && furtherRecord) {
          furtherRecord->compression = 6;
          furtherRecord->jpegLength = n;
          furtherRecord->jpegOffset = value;
        }
        break;
      }
      default:
        err = m_stream.Seek(10, 1);
        break;
    }
  }
  m_stream.SetSwap(savedSwap);
  return PLAVEX_ADD(kSrc, err);
}
