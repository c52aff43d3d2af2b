/*
 * Moves the Exif directory between a TIFF stream and the metadata store, steered by one tag table.
 * Read looks up each entry in the table and converts it, skips it, hands it to a special reader or
 * keeps it as unknown in directory 2. Write first counts the entries, then emits them in tag
 * order, merging the unknown ones in between. Init comes before both, and directoryOffset must be
 * set before Read, which does nothing when it is 0. Both leave makerNote and interopDirectory
 * behind as file positions, but Read stores where the data lies and Write stores places inside the
 * entries.
 */
#include "tiffmeta/CZrExifIfd.h"

#include <cstring>
#include <memory>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/ZrAsciiCase.h"
#include "readers/base/CZrTiffImageRecord.h"
#include "tiffmeta/ZrTiffCodes.h"
#include "framework/base/ZrSourceIds.h"

using namespace zrtiff;

namespace {
const long kSrc = zrsrc::kTiffDirectories;

// Values of readKind that are no store type: kSpecial sends the tag to its own branch in Read, and
// kSkip passes over the entry.
enum : uint8_t { kSpecial = 0, kSkip = 0xFF };
struct ExifTag {
  uint16_t tag;
  uint8_t readKind;
  uint16_t writeType;
};
// Tags must stay in ascending order, because Write walks this table and merges unknown tags by
// comparing against it. A new kSpecial tag also needs its own branch in Read, where the last else
// takes whatever is left as the interop pointer.
const ExifTag kExifTags[] = {
    {33434, 4, kRational},   {33437, 4, kRational},   {34850, 3, kShort},
    {34852, 2, kAscii},      {34855, 3, kShort},      {34856, 1, kUndefined},
    {36864, 1, kUndefined},  {36867, 2, kAscii},      {36868, 2, kAscii},
    {37121, kSkip, kUndefined}, {37122, kSkip, kRational}, {37377, 17, kSRational},
    {37378, 4, kRational},   {37379, 4, kSRational},  {37380, 17, kSRational},
    {37381, 4, kRational},   {37382, 4, kRational},   {37383, 3, kShort},
    {37384, 3, kShort},      {37385, 3, kShort},      {37386, 4, kRational},
    {37500, kSpecial, kUndefined}, {37510, kSpecial, kUndefined}, {37520, 2, kAscii},
    {37521, 2, kAscii},      {37522, 2, kAscii},      {40960, 1, kUndefined},
    {40961, 3, kShort},      {40962, kSpecial, kLong}, {40963, kSpecial, kLong},
    {40964, 2, kAscii},      {40965, kSpecial, kLong}, {41483, 4, kRational},
    {41484, 1, kUndefined},  {41486, 4, kRational},   {41487, 4, kRational},
    {41488, 3, kShort},      {41492, 3, kShort},      {41493, 4, kRational},
    {41495, 3, kShort},      {41728, 1, kUndefined},  {41729, 1, kUndefined},
    {41730, 1, kUndefined},
};
const uint32_t kExifTagCount = sizeof kExifTags / sizeof kExifTags[0];

const char kCodeAscii[8] = {'A', 'S', 'C', 'I', 'I', 0, 0, 0};
const char kCodeJis[8] = {'J', 'I', 'S', 0, 0, 0, 0, 0};
const char kCodeUnicode[8] = {'U', 'n', 'i', 'c', 'o', 'd', 'e', 0};
const char kCodeUndefined[8] = {0, 0, 0, 0, 0, 0, 0, 0};

bool SizedKind(uint32_t kind) { return kind == 4 || kind == 16 || kind == 17 || kind == 32; }
}  // namespace

// Returns the type used for writing, which is separate from readKind; 0 marks a tag outside the
// table.
uint16_t ExifTagType(uint32_t tag) {
  for (uint32_t i = 0; i < kExifTagCount; ++i) {
    if (kExifTags[i].tag == tag) return kExifTags[i].writeType;
  }
  return 0;
}

void CZrExifIfd::Init(uint32_t kind, CZrImageInfo* store, IZrByteStream* stream, uint8_t swap) {
  fileKind = kind;
  CZrIfd::Init(store, stream, swap);
}

IPlavexError* CZrExifIfd::Read(CZrTiffImageRecord* record) {
  if (directoryOffset == 0) return nullptr;
  uint16_t count;
  IPlavexError* err = OpenDirectory(directoryOffset, &count, kSrc);
  if (err) return err;
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t tag;
    if ((err = m_stream.ReadShort(&tag))) return PLAVEX_ADD(kSrc, err);
    const ExifTag* entry = nullptr;
    for (uint32_t k = 0; k < kExifTagCount; ++k) {
      if (kExifTags[k].tag == tag) entry = &kExifTags[k];
    }
    if (!entry) {
      err = ReadUnknown(tag, 2);
    } else if (entry->readKind == kSkip) {
      // An entry has 12 bytes and the tag took two, so 10 remain: type 2, count 4 and value 4.
      // Skipping them puts the stream at the next tag.
      err = m_stream.Seek(10, 1);
    } else if (entry->readKind != kSpecial) {
      err = ReadKey(tag, entry->readKind);
    } else if (tag == 37500) {
      err = ReadMakerNoteEntry();
    } else if (tag == 37510) {
      err = ReadUserComment();
    } else if (tag == 40962) {
      // Without a record there is nowhere to put the width, and the entry is still stepped over to
      // keep the loop aligned.
      err = record ? ReadIntegers(&record->width, 1) : m_stream.Seek(10, 1);
    } else if (tag == 40963) {
      err = record ? ReadIntegers(&record->height, 1) : m_stream.Seek(10, 1);
    } else {
      // Only 40965 reaches this branch, as the other kSpecial tags are handled above.
      err = ReadIntegers(&interopDirectory, 1);
    }
    // An error that TolerateEntryForm clears costs one entry; one it returns ends the directory.
    if ((err = TolerateEntryForm(err))) return PLAVEX_ADD(kSrc, err);
  }
  return nullptr;
}

bool CZrExifIfd::MakeIsTheMakers() const {
  if (!m_store || !m_store->HasKey(271, 0)) return false;
  uint32_t size = m_store->GetValueSize(271, 0);
  // The extra zero byte ends the text even if the stored value has no terminator.
  std::vector<char> make(size + 1, 0);
  IPlavexError* err = m_store->GetValue(271, kZrTypeText, size, make.data(), 0);
  if (err) {
    err->Release();
    return false;
  }
  return ZrStartsWithNoCase(make.data(), "Zerin");
}

bool CZrExifIfd::SaysSrgb() const {
  if (!m_store || !m_store->HasKey(40961, 0)) return defaultColorSpace == 1;
  const uint32_t size = m_store->GetValueSize(40961, 0);
  // The value must hold whole four-byte integers and at least one, since values[0] is read below.
  if (size < 4 || size % 4 != 0) return false;
  std::vector<int32_t> values(size / 4, 0);
  IPlavexError* err = m_store->GetValue(40961, kZrTypeInts, size, values.data(), 0);
  if (err) {
    err->Release();
    return false;
  }
  return values[0] == 1;
}

bool CZrExifIfd::WritesMakerNote() const {
  if (!m_store) return false;
  return m_store->HasKey(37500, 0) || fileKind == 0x100000 || MakeIsTheMakers();
}

IPlavexError* CZrExifIfd::ReadMakerNoteEntry() {
  // With rawContainer set, the note counts as the maker's whatever Make says. Otherwise Make must
  // already be in the store when this entry is read.
  const bool maker = rawContainer != 0 || MakeIsTheMakers();
  if (!maker) return ReadKey(37500, 1);
  uint16_t type;
  uint32_t count;
  IPlavexError* err = ReadTypeCount(&type, &count);
  if (err) return err;
  // The length is recorded before the type check, so it is set even when the entry is then
  // skipped.
  makerNoteLength = count;
  if (type != kUndefined) return SkipValueField();
  uint32_t offset;
  if ((err = m_stream.ReadLong(&offset))) return PLAVEX_ADD(kSrc, err);
  // A maker note outside the stream is not parsed.
  makerNote = InsideStream(offset, count) ? offset : 0;
  return nullptr;
}

IPlavexError* CZrExifIfd::ReadUserComment() {
  uint16_t type;
  uint32_t count, offset;
  IPlavexError* err = ReadEntryOffset(&type, &count, &offset, kSrc);
  if (err) return err;
  // The first 8 bytes are the character code, so a shorter value cannot be a comment.
  if (type != kUndefined || count < 8 || !m_store) return nullptr;
  if (!InsideStream(offset, count)) return nullptr;
  // count comes from the file; the InsideStream check above comes first so that it is bounded
  // before memory is allocated.
  std::vector<uint8_t> data(count);
  if ((err = ReadAt(offset, data.data(), count))) return err;
  uint32_t code;
  if (std::memcmp(data.data(), kCodeAscii, 8) == 0) {
    code = 2;
  } else if (std::memcmp(data.data(), kCodeJis, 8) == 0) {
    code = 5;
  } else if (std::memcmp(data.data(), kCodeUnicode, 8) == 0) {
    code = 6;
  } else if (std::memcmp(data.data(), kCodeUndefined, 8) == 0) {
    code = 1;
  } else {
    return nullptr;
  }
  err = m_store->DeclareKey(37510);
  // The code is stripped and becomes the store type: 13 bytes starting with the ASCII code are
  // stored as type 2 with 5 bytes. With count 8 the key is declared but gets no value.
  if (!err && count > 8) err = m_store->SetValue(37510, code, count - 8, data.data() + 8, 0);
  // A store failure loses the comment only, and reading goes on with the next entry.
  if (err) err->Release();
  return nullptr;
}

IPlavexError* CZrExifIfd::Write(CZrTiffImageRecord* record) {
  if (!m_store) return nullptr;
  uint32_t p;
  IPlavexError* err = PointHere(directoryOffset, 0, &p);
  if (err) return PLAVEX_ADD(kSrc, err);
  ZrInfoKeyType* keys = nullptr;
  uint32_t unknownCount = 0;
  if ((err = ListDirectory(2, &keys, &unknownCount))) return PLAVEX_ADD(kSrc, err);
  // Owns the key array, so it is freed on every return below.
  std::unique_ptr<ZrInfoKeyType[]> keyHolder(keys);
  bool raw = fileKind == 0x100000;
  // A file of another maker (or of none) gets no maker note of ours: it
  // would be read back as opaque bytes, without the directories it points
  // at.
  const bool writesNote = WritesMakerNote();
  // Cleared so that it is nonzero afterwards only if the switch below writes the entry.
  makerNote = 0;
  // The count goes out ahead of the entries, so each condition here must match the one in the
  // switch below. Changing one without the other makes the count disagree with the entries that
  // follow.
  uint32_t count = unknownCount;
  for (uint32_t i = 0; i < kExifTagCount; ++i) {
    uint32_t tag = kExifTags[i].tag;
    if (tag == 36864 || tag == 40960) {
      count += raw ? 0 : 1;
    } else if (tag == 37121 || tag == 40962 || tag == 40963) {
      count += SizedKind(fileKind) ? 1 : 0;
    } else if (tag == 37500) {
      count += writesNote ? 1 : 0;
    } else if (tag == 40961) {
      count += 1;
    } else if (tag == 40965) {
      count += fileKind == 32 ? 1 : 0;
    } else {
      count += m_store->HasKey(tag, 0) ? 1 : 0;
    }
  }
  uint16_t count16 = static_cast<uint16_t>(count);
  if ((err = WriteEntryCount(count16))) return PLAVEX_ADD(kSrc, err);
  // The first free byte after the directory: 2 for the count, 12 per entry, 4 for the
  // next-directory link. With p 100 and 10 entries it is 226.
  m_nextOffset = p + 2 + 12 * count + 4;
  uint32_t nextUnknown = 0;
  for (uint32_t i = 0; i < kExifTagCount && !err; ++i) {
    uint32_t tag = kExifTags[i].tag;
    // Unknown tags below the current one go first, so 40000 lands ahead of 40960. This relies on
    // keys being in ascending order.
    while (!err && nextUnknown < unknownCount && keys[nextUnknown].key < tag) {
      err = WriteUnknown(keys[nextUnknown++].key, 2);
    }
    if (err) break;
    switch (tag) {
      case 36864:
        if (raw) break;
        err = m_store->HasKey(tag, 0) ? WriteKey(tag, kUndefined) : WriteExifVersion();
        break;
      case 37121:
        if (SizedKind(fileKind)) {
          const uint8_t cc[4] = {1, 2, 3, 0};
          err = WriteEntry(tag, kUndefined, 4, cc);
        }
        break;
      case 37500: {
        if (!writesNote) break;
        // The stream stands at the start of the entry, so +4 is its count field. It must be taken
        // before WriteEntry moves the position; the count of 1 and the zero byte are placeholders.
        makerNote = m_stream.GetPosition() + 4;
        const uint8_t zero[1] = {0};
        err = WriteEntry(tag, kUndefined, 1, zero);
        break;
      }
      case 37510: err = WriteUserComment(); break;
      case 40960:
        if (raw) break;
        err = m_store->HasKey(tag, 0) ? WriteKey(tag, kUndefined)
                                      : WriteEntry(tag, kUndefined, 4, "0100");
        break;
      case 40961:
        if (m_store->HasKey(tag, 0)) {
          err = WriteKey(tag, kShort);
        } else {
          err = WriteEntry(tag, kShort, 1, &defaultColorSpace);
        }
        break;
      case 40962: case 40963:
        if (SizedKind(fileKind)) {
          uint32_t v = record ? (tag == 40962 ? record->width : record->height) : 0;
          err = WriteEntry(tag, kLong, 1, &v);
        }
        break;
      case 40965:
        if (fileKind == 32) {
          // Here +8 is the entry's value field, which holds 0 for now.
          interopDirectory = m_stream.GetPosition() + 8;
          const uint32_t zero = 0;
          err = WriteEntry(tag, kLong, 1, &zero);
        }
        break;
      default:
        err = WriteKey(tag, ExifTagType(tag));
        break;
    }
  }
  while (!err && nextUnknown < unknownCount) err = WriteUnknown(keys[nextUnknown++].key, 2);
  return PLAVEX_ADD(kSrc, FinishDirectory(err));
}

IPlavexError* CZrExifIfd::WriteExifVersion() {
  const char* version = "0220";
  // The version follows the GPS version at store key 0x30000: the bytes 2, 0, 0, 0 give "0210",
  // and any other or absent value gives "0220".
  if (m_store && m_store->GetValueSize(0x30000, 0) == 4) {
    uint8_t gps[4];
    IPlavexError* err = m_store->GetValue(0x30000, kZrTypeText, 4, gps, 0);
    if (err) {
      err->Release();
    } else if (gps[0] == 2 && gps[1] == 0 && gps[2] == 0 && gps[3] == 0) {
      version = "0210";
    }
  }
  return WriteEntry(36864, kUndefined, 4, version);
}

IPlavexError* CZrExifIfd::WriteUserComment() {
  // Write counts this tag by the same HasKey test, so an empty value must still produce an entry,
  // holding the code alone.
  if (!m_store || !m_store->HasKey(37510, 0)) return nullptr;
  uint32_t size = m_store->GetValueSize(37510, 0);
  uint32_t type = m_store->GetValueType(37510, 0);
  // Reverses ReadUserComment by putting the 8-byte code back in front: 5 bytes of type 2 become an
  // entry of 13. A type other than 2, 5 or 6 gets the undefined code.
  std::vector<uint8_t> area(static_cast<size_t>(size) + 8);
  const char* code = type == 2 ? kCodeAscii : type == 5 ? kCodeJis : type == 6 ? kCodeUnicode
                                                                                : kCodeUndefined;
  std::memcpy(area.data(), code, 8);
  if (size) {
    IPlavexError* err = m_store->GetValue(37510, type, size, area.data() + 8, 0);
    if (err) return PLAVEX_ADD(kSrc, err);
  }
  return WriteEntry(37510, kUndefined, size + 8, area.data());
}
