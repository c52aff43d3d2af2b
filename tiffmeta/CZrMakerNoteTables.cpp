// Text-valued maker-note tags: the stored codes, the texts written for them
// and the spellings accepted on reading; the model-dependent tag 0x92.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "tiffmeta/CZrMakerNote.h"
#include "tiffmeta/ZrTiffCodes.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

using namespace zrtiff;

namespace {
const long kSrc = zrsrc::kMakerNote;

// One accepted spelling and the code it stands for. Matches compares from the start of the stored
// text, so a spelling that isn't exact also accepts anything after it, such as padding blanks.
struct Spelling {
  const char* text;
  uint8_t length;  // 0: the text's own length
  bool exact;      // the stored text must end (NUL) right after it
  int32_t code;
};
// One text for writing. A code without such a row gets the tag's blank text.
struct Written {
  int32_t code;
  const char* text;
};
// Ties a tag to its two tables. width is the entry's byte count in the file, and blank is what
// WriteTextTag starts from before it looks for the code.
struct TextTag {
  uint16_t tag;
  uint32_t width;
  const Spelling* spellings;
  uint32_t spellingCount;
  const Written* written;
  uint32_t writtenCount;
  const char* blank;
};

// Works on real arrays only; a pointer would give a wrong count without an error.
#define N(a) (sizeof(a) / sizeof((a)[0]))

// Both B & W spellings and MONOCHROME give 1, which is written back as "B & W". MONOCHROME needs
// its NUL right after the last letter, so a blank-padded form is not accepted.
const Spelling kRead03[] = {{"COLOR", 0, false, 0}, {"B & W", 0, false, 1}, {"B&W", 0, false, 1},
                            {"MONOCHROME", 0, true, 1}, {"SEPIA", 0, false, 2}};
const Written kWrite03[] = {{0, "COLOR"}, {1, "B & W"}, {2, "SEPIA"}};
const Spelling kRead04[] = {{"BASIC", 0, false, 0}, {"NORMAL", 0, false, 1}, {"FINE", 0, false, 2},
                            {"YCBCR", 0, false, 16}, {"RGB", 0, false, 17},
                            {"RAW2.7M", 0, false, 32}, {"RAW    ", 7, false, 32},
                            {"RAW", 0, false, 32}};
// Each text is padded to seven characters, which with the NUL fills the width of 8.
const Written kWrite04[] = {{0, "BASIC  "}, {1, "NORMAL "}, {2, "FINE   "}, {16, "YCBCR  "},
                            {17, "RGB    "}, {32, "RAW    "}, {33, "RAW5.4M"}};
// The first match wins, so the bare PRESET has to stay last: placed earlier, it would claim
// "PRESET2" as a prefix and give 7 instead of 39. The numbered presets step by 16 from 7: 23, 39,
// 55, 71.
const Spelling kRead05[] = {{"AUTO", 0, false, 0},         {"INCANDESCENT", 0, false, 1},
                            {"FLUORESCENT", 0, false, 2},  {"SUNNY", 0, false, 3},
                            {"FLASH", 0, false, 4},        {"SHADE", 0, false, 5},
                            {"CLOUDY", 0, false, 6},       {"WHITE PRESET", 0, false, 7},
                            {"PRESET0", 0, false, 7},      {"PRESET1", 0, false, 23},
                            {"PRESET2", 0, false, 39},     {"PRESET3", 0, false, 55},
                            {"PRESET4", 0, false, 71},     {"PRESET 1", 0, false, 23},
                            {"PRESET 2", 0, false, 39},    {"PRESET 3", 0, false, 55},
                            {"PRESET", 0, false, 7}};
// Code 8 has no row because its text is made from the stored number, and the text for 7 is
// replaced in WriteTextTag according to the camera model.
const Written kWrite05[] = {{0, "AUTO        "}, {1, "INCANDESCENT"}, {2, "FLUORESCENT "},
                            {3, "SUNNY       "}, {4, "FLASH       "}, {5, "SHADE       "},
                            {6, "CLOUDY      "}, {7, "PRESET      "}, {23, "PRESET1     "},
                            {39, "PRESET2     "}, {55, "PRESET3     "}, {71, "PRESET4     "}};
const Spelling kRead06[] = {{"NONE", 0, false, 0}, {"LOW", 0, false, 1}, {"NORMAL", 0, false, 2},
                            {"HIGH", 0, false, 3}, {"MED.L", 0, false, 4}, {"MED.H", 0, false, 5},
                            {"AUTO", 0, false, 9}};
const Written kWrite06[] = {{0, "NONE  "}, {1, "LOW   "}, {2, "NORMAL"}, {3, "HIGH  "},
                            {4, "MED.L "}, {5, "MED.H "}, {9, "AUTO  "}};
// Code 0 also decides manualFocus in ReadTextTag, so a change to the MANUAL row changes more than
// the stored value.
const Spelling kRead07[] = {{"MANUAL", 0, false, 0}, {"AF-S", 0, false, 16}, {"AF-C", 0, false, 17}};
const Written kWrite07[] = {{0, "MANUAL"}, {16, "AF-S  "}, {17, "AF-C  "}};
// Order and exactness both matter here. REAR SLOW must precede REAR, whose four letters would
// otherwise match first and give 2 instead of 3. RED-EYE is exact, so "RED-EYE SLOW" fails it at
// the blank in byte 7 and keeps its own code 17. NORMAL is compared over five letters only.
const Spelling kRead08[] = {{"NORMAL", 5, false, 0},        {"SLOW", 0, false, 1},
                            {"REAR SLOW   ", 0, true, 3},   {"REAR", 0, false, 2},
                            {"RED-EYE     ", 0, true, 16},  {"RED-EYE SLOW", 0, true, 17},
                            {"RED-EYE", 0, true, 16}};
// Codes 2 and 18 share one text, so a written 18 reads back as 2.
const Written kWrite08[] = {{0, "NORMAL      "}, {16, "RED-EYE     "}, {1, "SLOW        "},
                            {17, "RED-EYE SLOW"}, {2, "REAR        "}, {18, "REAR        "}};
// Eight blanks are a value of their own here, code 5. They are also this tag's blank text, so an
// unlisted code is written as blanks and reads back as 5.
const Spelling kRead09[] = {{"EXTERNAL", 0, false, 0}, {"MANUAL", 0, false, 1}, {"FP", 0, false, 2},
                            {"NEW_TTL", 0, false, 3},  {"AA", 0, false, 4},
                            {"        ", 0, false, 5}};
const Written kWrite09[] = {{0, "EXTERNAL"}, {1, "MANUAL  "}, {2, "FP      "},
                            {3, "NEW_TTL "}, {4, "AA      "}, {5, "        "}};
const Spelling kRead0F[] = {{"MANUAL", 0, false, 0x8001}, {"AUTO", 0, false, 0x8009},
                            {"DEFAULT", 0, false, 0x8008}};
// DEFAULT is one character longer than the padded texts beside it, which is why WriteTextTag
// widens this entry to 8 bytes for code 0x8008.
const Written kWrite0F[] = {{0x8001, "MANUAL"}, {0x8009, "AUTO  "}, {0x8008, "DEFAULT"}};
const Spelling kRead80[] = {{"NORMAL", 0, false, 1},          {"AUTO", 0, false, 2},
                            {"BRIGHTNESS(+)", 0, false, 257}, {"BRIGHTNESS(-)", 0, false, 258},
                            {"CONTRAST(+)", 0, false, 260},   {"CONTRAST(-)", 0, false, 264},
                            {"B & W", 0, false, 266}};
const Written kWrite80[] = {{1, "NORMAL       "}, {2, "AUTO         "}, {257, "BRIGHTNESS(+)"},
                            {258, "BRIGHTNESS(-)"}, {260, "CONTRAST(+)  "},
                            {264, "CONTRAST(-)  "}, {266, "B & W        "}};
// Several spellings share a code, so the original wording is not kept: "Manual1" is stored as 1
// and written back as "LOW", and "DOWNLOAD" is stored as 16 and written back as "CS".
const Spelling kRead81[] = {{"NORMAL", 0, false, 0},  {"LOW", 0, false, 1},     {"HIGH", 0, false, 2},
                            {"B & W", 0, false, 3},   {"CS", 0, false, 16},     {"B&W", 0, false, 3},
                            {"AUTO", 0, false, 4},    {"Manual1", 0, false, 1}, {"Manual2", 0, false, 2},
                            {"Manual3", 0, false, 3}, {"DOWNLOAD", 0, false, 16}};
const Written kWrite81[] = {{0, "NORMAL"}, {1, "LOW   "}, {2, "HIGH  "},
                            {3, "B & W "}, {4, "AUTO  "}, {16, "CS    "}};
const Spelling kRead82[] = {{"OFF", 0, false, 0},           {"FISHEYE 1", 0, false, 0x1001},
                            {"FISHEYE 2", 0, false, 0x1002}, {"WIDE ADAPTER", 0, false, 0x2001},
                            {"TELEPHOTO 1", 0, false, 0x3001}, {"TELEPHOTO 2", 0, false, 0x3002},
                            {"SLIDE", 0, false, 0x4001}};
const Written kWrite82[] = {{0, "OFF         "},      {0x1001, "FISHEYE 1   "},
                            {0x1002, "FISHEYE 2   "}, {0x2001, "WIDE ADAPTER"},
                            {0x3001, "TELEPHOTO 1 "}, {0x3002, "TELEPHOTO 2 "},
                            {0x4001, "SLIDE       "}};
// The comparison is by bytes and so case-sensitive. "sRGB", "MODE1" and "MODE-1" all give 1, and
// only the MODE1 form is written.
const Spelling kRead8D[] = {{"MODE1", 0, false, 1}, {"MODE2", 0, false, 2},   {"MODE3", 0, false, 3},
                            {"sRGB", 0, false, 1},  {"AdobeRGB", 0, false, 2}, {"MODE-1", 0, false, 1},
                            {"MODE-2", 0, false, 2}};
const Written kWrite8D[] = {{1, "MODE1   "}, {2, "MODE2   "}, {3, "MODE3   "}};
// Five leading blanks are enough for code 0, and the PORTRATE forms are accepted beside PORTRAIT
// but never written.
const Spelling kRead8F[] = {
    {"     ", 0, false, 0},         {"PORTRAIT", 0, false, 1},     {"PORTRATE", 0, false, 1},
    {"PARTY/INDOOR", 0, false, 2},  {"NIGHT PORTRAIT", 0, false, 3}, {"NIGHT PORTRATE", 0, false, 3},
    {"BEACH/SNOW", 0, false, 4},    {"LAND SCAPE", 0, false, 5},   {"SUNSET", 0, false, 6},
    {"NIGHT SCENE", 0, false, 7},   {"FIREWORKS", 0, false, 8},    {"SPARKLER", 0, false, 9},
    {"CLOSE UP", 0, false, 10},     {"COPY", 0, false, 11},        {"BACK LIGHT", 0, false, 12},
    {"MUSEUM", 0, false, 13},       {"MULTIPLE EXP.", 0, false, 14}, {"PANORAMA ASSIST", 0, false, 15},
    {"SPORT", 0, false, 16},        {"DAWN/DUSK", 0, false, 17}};
// The last four texts are not padded with blanks. The zero-filled field in WriteTextTag supplies
// the rest, so SPORT becomes five letters and twelve NULs in its 17 bytes.
const Written kWrite8F[] = {
    {0, "                "}, {1, "PORTRAIT        "}, {2, "PARTY/INDOOR    "},
    {3, "NIGHT PORTRAIT  "}, {4, "BEACH/SNOW      "}, {5, "LAND SCAPE      "},
    {6, "SUNSET          "}, {7, "NIGHT SCENE     "}, {8, "FIREWORKS       "},
    {9, "SPARKLER        "}, {10, "CLOSE UP        "}, {11, "COPY            "},
    {12, "BACK LIGHT      "}, {13, "MUSEUM          "}, {14, "MULTIPLE EXP."},
    {15, "PANORAMA ASSIST"}, {16, "SPORT"}, {17, "DAWN/DUSK"}};
// This is the one tag where a text that matches nothing still yields a value: ReadTextTag then
// stores 0, the code of NATURAL.
const Spelling kRead90[] = {{"NATURAL", 0, false, 0}, {"NORMAL", 0, false, 1}, {"COLORED", 0, false, 2},
                            {"SPEEDLIGHT", 0, false, 3}, {"MIXED", 0, false, 4}};
const Written kWrite90[] = {{0, "NATURAL    "}, {1, "NORMAL     "}, {2, "COLORED    "},
                            {3, "SPEEDLIGHT "}, {4, "MIXED      "}};
const Spelling kRead95[] = {{"OFF", 0, false, 0}, {"FPNR", 0, false, 1}};
const Written kWrite95[] = {{0, "OFF "}, {1, "FPNR"}};
// Code 0 needs 19 blanks. The tag's blank text has only 16 followed by NULs, so an entry written
// for an unlisted code matches no spelling when read back.
const Spelling kRead9C[] = {
    {"                   ", 0, false, 0}, {"FACE-UP/RIGHT", 0, false, 1}, {"FACE-UP/LEFT", 0, false, 2},
    {"TWO-SHOT", 0, false, 3}, {"WAIST-SHOT", 0, false, 4}, {"VERTICAL", 0, false, 5},
    {"NON-FRAME/PORTRAIT", 0, false, 6}, {"BACKGROUND/RIGHT", 0, false, 16},
    {"BACKGROUND/LEFT", 0, false, 17}, {"BUILDING", 0, false, 18}, {"MOUNTAIN", 0, false, 19},
    {"MEETING PHOTO", 0, false, 20}, {"NON-FRAME/LANDSCAPE", 0, false, 21},
    {"QUICK", 0, false, 32}, {"SPORT-MULTI", 0, false, 33}, {"SPORT-CONTINUOUS", 0, false, 34},
    {"NON-GAID/SPORT", 0, false, 35}};
// The text for 0 has 19 characters and leaves room for a NUL; the others have 20 and fill the
// whole entry without one. WriteTextTag depends on this difference.
const Written kWrite9C[] = {
    {0, "                   "}, {1, "FACE-UP/RIGHT       "}, {2, "FACE-UP/LEFT        "},
    {3, "TWO-SHOT            "}, {4, "WAIST-SHOT          "}, {5, "VERTICAL            "},
    {6, "NON-FRAME/PORTRAIT  "}, {16, "BACKGROUND/RIGHT    "}, {17, "BACKGROUND/LEFT     "},
    {18, "BUILDING            "}, {19, "MOUNTAIN            "}, {20, "MEETING PHOTO       "},
    {21, "NON-FRAME/LANDSCAPE "}, {32, "QUICK               "}, {33, "SPORT-MULTI         "},
    {34, "SPORT-CONTINUOUS    "}, {35, "NON-GAID/SPORT      "}};

// Every tag that ReadTextTag and WriteTextTag can handle needs a row here. Except for tag 0x9C,
// and for DEFAULT in tag 0x0F, width is the longest written text plus its NUL: 12 characters give
// 13 for tag 0x05.
const TextTag kTextTags[] = {
    {0x03, 6, kRead03, N(kRead03), kWrite03, N(kWrite03), "     "},
    {0x04, 8, kRead04, N(kRead04), kWrite04, N(kWrite04), "       "},
    {0x05, 13, kRead05, N(kRead05), kWrite05, N(kWrite05), "            "},
    {0x06, 7, kRead06, N(kRead06), kWrite06, N(kWrite06), "      "},
    {0x07, 7, kRead07, N(kRead07), kWrite07, N(kWrite07), "      "},
    {0x08, 13, kRead08, N(kRead08), kWrite08, N(kWrite08), "            "},
    {0x09, 9, kRead09, N(kRead09), kWrite09, N(kWrite09), "        "},
    {0x0F, 7, kRead0F, N(kRead0F), kWrite0F, N(kWrite0F), "      "},
    {0x80, 14, kRead80, N(kRead80), kWrite80, N(kWrite80), "             "},
    {0x81, 7, kRead81, N(kRead81), kWrite81, N(kWrite81), "      "},
    {0x82, 13, kRead82, N(kRead82), kWrite82, N(kWrite82), "            "},
    {0x8D, 9, kRead8D, N(kRead8D), kWrite8D, N(kWrite8D), "        "},
    {0x8F, 17, kRead8F, N(kRead8F), kWrite8F, N(kWrite8F), "                "},
    {0x90, 12, kRead90, N(kRead90), kWrite90, N(kWrite90), "           "},
    {0x95, 5, kRead95, N(kRead95), kWrite95, N(kWrite95), "    "},
    {0x9C, 20, kRead9C, N(kRead9C), kWrite9C, N(kWrite9C), "                "},
};

// Returns a pointer into the constant table, or null for a tag without a row; both callers handle
// the null.
const TextTag* FindTextTag(uint16_t tag) {
  for (const TextTag& t : kTextTags) {
    if (t.tag == tag) return &t;
  }
  return nullptr;
}

// Never looks past have bytes. An exact spelling needs one byte more than its length, for the NUL,
// so a 7-letter exact text needs have to be at least 8.
bool Matches(const uint8_t* text, uint32_t have, const Spelling& s) {
  uint32_t n = s.length ? s.length : static_cast<uint32_t>(std::strlen(s.text));
  if (s.exact) {
    if (n + 1 > have) return false;
    return std::memcmp(text, s.text, n) == 0 && text[n] == 0;
  }
  return n <= have && std::memcmp(text, s.text, n) == 0;
}

// The digits form of tag 0x05: 1 to 11 digits directly followed by K.
bool ParseKelvin(const uint8_t* text, uint32_t have, int32_t* kelvin) {
  // The loop may take a twelfth digit just so that the test after it can refuse a number that is
  // too long. Eleven digits reach at most 99999999999, which fits 64 bits; the result is then
  // capped at the largest int32. "5600K" gives 5600.
  uint32_t i = 0;
  int64_t value = 0;
  while (i < have && i < 12 && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    ++i;
  }
  // The i >= have test has to come before text[i] is read, since digits may run to the very end of
  // the text.
  if (i == 0 || i > 11 || i >= have || text[i] != 'K') return false;
  *kelvin = value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(value);
  return true;
}
}  // namespace

// Reads the text, turns it into a code by the first matching spelling and stores it under 0x80000
// + tag. Text that matches nothing is no error: apart from the special cases for 0x05 and 0x90,
// the tag is simply left out of the store.
IPlavexError* CZrMakerNote::ReadTextTag(uint16_t tag) {
  const TextTag* t = FindTextTag(tag);
  uint8_t* text = nullptr;
  uint32_t count = 0;
  IPlavexError* err = ReadText(&text, &count);
  if (err) return err;
  // At least four bytes are compared even for a shorter count, so the buffer from ReadText must
  // hold four.
  uint32_t have = count < 4 ? 4 : count;
  bool found = false;
  int32_t code = 0, kelvin = 0;
  for (uint32_t i = 0; t && i < t->spellingCount; ++i) {
    if (Matches(text, have, t->spellings[i])) {
      code = t->spellings[i].code;
      found = true;
      break;
    }
  }
  // The number form is tried only after every spelling failed. Code 8 marks it, and the number
  // goes into the second half of the record.
  if (!found && tag == 0x05 && ParseKelvin(text, have, &kelvin)) {
    code = 8;
    found = true;
  }
  // Both users of the text, Matches and ParseKelvin, are done by now, so the buffer can go before
  // any of the returns below.
  std::free(text);
  if (!found && tag == 0x90) {
    code = 0;
    found = true;
  }
  if (!found) return nullptr;
  if (tag == 0x07) manualFocus = code == 0 ? 1 : 0;
  uint32_t key = 0x80000u + tag;
  // Tag 0x05 is stored as a pair of int32, code then number, 8 bytes in all: "5600K" gives {8,
  // 5600} and "SUNNY" gives {3, 0}. WriteTextTag fetches it with the same type 266 and size.
  if (tag == 0x05) {
    int32_t rec[2] = {code, kelvin};
    return SetRecord(key, 266, rec, 8);
  }
  return SetInts(key, &code, 1);
}

// The reverse of ReadTextTag: fetches the code, picks its text and writes a fixed-width entry. A
// tag without a row or without a stored value writes nothing and returns no error.
IPlavexError* CZrMakerNote::WriteTextTag(uint16_t tag) {
  const TextTag* t = FindTextTag(tag);
  uint32_t key = 0x80000u + tag;
  if (!t || !m_store->HasKey(key, 0)) return nullptr;
  int32_t rec[2] = {0, 0};
  IPlavexError* err = tag == 0x05 ? m_store->GetValue(key, 266, 8, rec, 0)
                                  : m_store->GetValue(key, kZrTypeInts, 4, rec, 0);
  if (err) return PLAVEX_ADD(kSrc, err);
  const char* chosen = t->blank;
  for (uint32_t i = 0; i < t->writtenCount; ++i) {
    if (t->written[i].code == rec[0]) chosen = t->written[i].text;
  }
  // Room for a signed 32-bit value, "K" and the NUL whatever the width.
  char buffer[32];
  // buffer is declared outside the branch that fills it because chosen may point into it until the
  // final copy.
  std::memset(buffer, 0, sizeof buffer);
  if (tag == 0x05 && rec[0] == 7) {
    // A failed model query is not passed on: the error is released and the plain PRESET text is
    // used.
    uint32_t model = 0;
    IPlavexError* merr = m_store->GetCameraModelCode(&model);
    if (merr) {
      merr->Release();
      model = 0;
    }
    chosen = model == 260 ? "PRESET0     " : "PRESET      ";
  }
  if (tag == 0x05 && rec[0] == 8) {
    // Gives for example "5600K" and pads it with blanks to 12 characters. The longest possible
    // result, a negative ten-digit number with K, is exactly 12, so the copy below cuts nothing
    // off.
    std::snprintf(buffer, sizeof buffer, "%dK", rec[1]);
    size_t len = std::strlen(buffer);
    while (len < 12) buffer[len++] = ' ';
    chosen = buffer;
  }
  uint32_t width = t->width;
  // Seven characters plus NUL need 8 bytes; the other texts of this tag have six and need 7.
  if (tag == 0x0F) width = rec[0] == 0x8008 ? 8 : 7;
  // Zero-filled, so whatever the text does not cover goes out as NULs.
  std::vector<char> field(width + 1, 0);
  size_t len = std::strlen(chosen);
  if (tag == 0x9C && rec[0] != 0) {
    // Scene-assist texts fill all 20 bytes; the blank text is 16 blanks and
    // four NULs.
    std::memcpy(field.data(), chosen, len < width ? len : width);
  } else {
    // Copies at most width - 1 bytes, which keeps the last byte NUL. For tag 0x03, "SEPIA" takes
    // five of the six bytes.
    std::memcpy(field.data(), chosen, len < width - 1 ? len : width - 1);
  }
  return WriteEntry(tag, kAscii, width, field.data());
}

// Handles tag 0x92, whose meaning depends on the camera model. For models that don't convert, the
// entry is read like an ordinary typed one; otherwise the stored short is rescaled before it goes
// to the store.
IPlavexError* CZrMakerNote::ReadModelInteger() {
  bool converts = false;
  IPlavexError* err = ModelConvertsTag92(&converts, kSrc);
  if (err) return err;
  if (!converts) return ReadTypedEntry(0x80092, 3);
  uint16_t type;
  uint32_t count;
  if ((err = ReadTypeCount(&type, &count))) return err;
  if ((err = m_store->DeclareKey(0x80092))) {
    // A refused key is not a failure. The value field still has to be skipped, so that the stream
    // stands at the next entry.
    if (err->GetCode() != zrerr::kKeyRefused) return PLAVEX_ADD(kSrc, err);
    err->Release();
    return SkipValueField();
  }
  uint16_t v;
  // The short fills half of the four-byte value field; the seek passes the other two bytes.
  if ((err = m_stream.ReadShort(&v)) || (err = m_stream.Seek(2, 1))) return PLAVEX_ADD(kSrc, err);
  // The cast to signed comes before the subtraction, so values below 3 turn negative: 5 gives 6, 3
  // gives 0 and 0 gives -9.
  int32_t value = (static_cast<int32_t>(v) - 3) * 3;
  return PLAVEX_ADD(kSrc, m_store->SetValue(0x80092, kZrTypeInts, 4, &value, 0));
}
