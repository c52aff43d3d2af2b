/*
 * Gets the description text out of an ICC profile by walking its tag table to the first 'desc'
 * entry and reading the counted string there. ReadProfileDescription only opens and closes the
 * file around ReadProfileDescText, which checks offsets and counts against the file size before
 * using them. The output text is assigned only once all reads have succeeded.
 */
#include "color/rawprofile/ZrProfileDescription.h"

#include <cstdint>
#include <new>
#include <vector>

#include "zrwin/zrcrt.h"

namespace {

bool ReadBe32(FILE* file, uint32_t* value) {
  unsigned char raw[4];
  if (std::fread(raw, 1, sizeof raw, file) != sizeof raw) return false;
  ReverseBytes(raw, reinterpret_cast<unsigned char*>(value), 4);
  return true;
}

bool IsVersionCharacter(char c) { return (c >= '0' && c <= '9') || c == '.' || c == ' '; }

// Cuts trailing digits, dots and blanks; a text made only of them keeps its
// first character.
void CutVersion(CZrString* text) {
  const uint32_t length = text->GetLength();
  uint32_t keep = length;
  while (keep > 1 && IsVersionCharacter(text->GetAt(keep - 1))) --keep;
  // "ZERIN 2.1" becomes "ZERIN"; digits ending a name go too, so "ZERIN D70" becomes "ZERIN D".
  if (keep < length) text->Assign(text->Left(keep));
}

}  // namespace

void ReverseBytes(const unsigned char* from, unsigned char* to, unsigned short count) {
  if (count != 1 && count != 2 && count != 4 && count != 8) return;
  // The two buffers must not overlap, as bytes written early would be read again later.
  for (unsigned short i = 0; i < count; ++i) to[i] = from[count - 1 - i];
}

bool ReadProfileDescription(const char* path, CZrString* text, bool keepVersion) {
  if (!path || !text) return false;
  FILE* file = zrwin::fopen(path, "rb");
  if (!file) return false;
  const bool ok = ReadProfileDescText(file, text, keepVersion);
  std::fclose(file);
  return ok;
}

bool ReadProfileDescText(FILE* file, CZrString* text, bool keepVersion) {
  if (!file || !text) return false;
  // The file's size bounds every offset and count read from it.
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file);
  if (size < 0 || std::fseek(file, 128, SEEK_SET) != 0) return false;
  uint32_t count = 0;
  if (!ReadBe32(file, &count) || count == 0) return false;
  uint32_t offset = 0;
  bool found = false;
  // A huge count cannot run on past the file, because the first short read ends the search with
  // false.
  for (uint32_t i = 0; i < count && !found; ++i) {
    uint32_t entry[3];
    if (!ReadBe32(file, &entry[0]) || !ReadBe32(file, &entry[1]) || !ReadBe32(file, &entry[2])) return false;
    if (entry[0] == 0x64657363) {  // 'desc'
      found = true;
      offset = entry[1];
    }
  }
  if (!found || offset == 0) return false;
  // Type signature, reserved word and count must lie inside the file.
  if (static_cast<uint64_t>(offset) + 12 > static_cast<uint64_t>(size)) return false;
  if (std::fseek(file, static_cast<long>(offset) + 8, SEEK_SET) != 0) return false;
  uint32_t n = 0;
  if (!ReadBe32(file, &n)) return false;
  // The check above keeps this subtraction from wrapping: size 1000 and offset 900 leave room for
  // 88 bytes.
  if (n > static_cast<uint64_t>(size) - offset - 12) return false;
  std::vector<char> buffer;
  try {
    // The extra zero byte ends the text even when the file's string has no NUL; n = 0 gives an
    // empty text and still succeeds.
    buffer.assign(static_cast<size_t>(n) + 1, '\0');
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (std::fread(buffer.data(), 1, n, file) != n) return false;
  text->Assign(buffer.data());
  if (!keepVersion && text->CompareNoCase("ZERIN", 5)) CutVersion(text);
  return true;
}
