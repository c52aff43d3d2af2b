// The profile-equivalence test of the engine settings object: two
// matrix/TRC profiles with pure-gamma tone curves, no lookup-table tags, the
// same colour space and colorants, white point and gammas within a small
// tolerance describe the same encoding, so converting between them changes
// nothing.
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "color/CPlavexFilterVRXEngine.h"
#include "zrwin/zrcrt.h"

namespace {

const long kSrc = CPlavexFilterVRXEngine::kErrorSource;

// Bits of a profile's scan.
enum : uint32_t {
  kColorants = 0x07,  // rXYZ, gXYZ, bXYZ
  kWhite = 0x08,      // wtpt
  kGammas = 0x70,     // rTRC, gTRC, bTRC as single gamma values
  kMatrixTrc = kColorants | kWhite | kGammas,
  kLookupTables = 0x80,  // A2Bn or B2An: not a plain matrix/TRC profile
};

// Largest colorant and white-point difference (s15Fixed16, about 0.01) and
// gamma difference (u8Fixed8) that still count as equal.
const int32_t kXYZTolerance = 655;
const int32_t kGammaTolerance = 1;

uint32_t Sig(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint8_t(s[3]);
}

// What the scan of one profile found.
struct ProfileTags {
  uint32_t flags = 0;
  int32_t colorants[9] = {0};  // rXYZ X, Y, Z, then gXYZ, then bXYZ
  int32_t white[3] = {0};
  int32_t gammas[3] = {0};
};

int64_t Diff(int32_t a, int32_t b) {
  const int64_t d = int64_t(a) - int64_t(b);
  return d < 0 ? -d : d;
}

}  // namespace

// A profile file read through the C runtime's low-level calls; the handle
// is closed with the object.
class CPlavexFilterVRXEngine::CProfileFile {
 public:
  CProfileFile() : m_fd(0), m_open(false) {}
  ~CProfileFile() { Close(); }

  IPlavexError* Open(const PlavexFile& file) {
    Close();
    const int fd = zrwin::_open(file.GetPath(), _O_RDONLY | _O_BINARY);
    if (fd == -1) return Errno(__LINE__);
    m_fd = fd;
    m_open = true;
    return nullptr;
  }
  IPlavexError* Close() {
    if (!m_open) return nullptr;
    m_open = false;
    const int r = zrwin::_close(m_fd);
    m_fd = 0;
    if (r == -1) return Errno(__LINE__);
    return nullptr;
  }
  // count: in the bytes wanted, out the bytes read.
  IPlavexError* Read(void* buffer, unsigned long* count) {
    const int n = zrwin::_read(m_fd, buffer, static_cast<unsigned int>(*count));
    if (n == -1) {
      *count = 0;
      return Errno(__LINE__);
    }
    *count = static_cast<unsigned long>(n);
    return nullptr;
  }
  IPlavexError* Seek(long offset) {
    if (zrwin::_lseek(m_fd, offset, SEEK_SET) == -1) return Errno(__LINE__);
    return nullptr;
  }
  IPlavexError* Tell(unsigned long* position) {
    const long p = zrwin::_tell(m_fd);
    if (p == -1) return Errno(__LINE__);
    *position = static_cast<unsigned long>(p);
    return nullptr;
  }

 private:
  static IPlavexError* Errno(long line) {
    return IPlavexError::Add(nullptr, kSrc, line, IPlavexError::kDomainErrno, errno ? errno : EIO);
  }
  int m_fd;
  bool m_open;
};

namespace {

// The tag data of interest in one profile, from its tag table. Stops at the
// first error; a table or tag that ends early ends the scan (or leaves the
// tag's bit clear) without an error.
template <class File>
IPlavexError* ScanProfile(File& file, const PlavexFile& path, ProfileTags* tags) {
  IPlavexError* err = file.Open(path);
  if (err) return err;
  unsigned char buf[12];
  unsigned long n = 4;
  if ((err = file.Seek(128)) != nullptr || (err = file.Read(buf, &n)) != nullptr || n != 4) return err;
  auto be32 = [](const unsigned char* b) {
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
  };
  const uint32_t count = be32(buf);
  // Seeks to a tag's data + 8 and reads n bytes; full tells whether all came.
  auto readData = [&](uint32_t offset, unsigned char* out, unsigned long want, bool* full) -> IPlavexError* {
    *full = false;
    const uint64_t at = uint64_t(offset) + 8;
    if (at > 0x7FFFFFFFu) return nullptr;  // beyond any file this reads
    IPlavexError* e = file.Seek(static_cast<long>(at));
    if (e) return e;
    unsigned long got = want;
    if ((e = file.Read(out, &got)) != nullptr) return e;
    *full = got == want;
    return nullptr;
  };
  for (uint32_t i = 0; i < count && !(tags->flags & kLookupTables); ++i) {
    n = 12;
    if ((err = file.Read(buf, &n)) != nullptr) return err;
    if (n != 12) break;
    const uint32_t sig = be32(buf), offset = be32(buf + 4);
    unsigned long position = 0;
    if ((err = file.Tell(&position)) != nullptr) return err;
    unsigned char data[12];
    bool full = false;
    int index = -1;
    if (sig == Sig("rXYZ")) index = 0;
    if (sig == Sig("gXYZ")) index = 1;
    if (sig == Sig("bXYZ")) index = 2;
    if (index >= 0) {
      if ((err = readData(offset, data, 12, &full)) != nullptr) return err;
      if (full) {
        for (int k = 0; k < 3; ++k) tags->colorants[3 * index + k] = static_cast<int32_t>(be32(data + 4 * k));
        tags->flags |= 1u << index;
      }
    }
    index = -1;
    if (sig == Sig("rTRC")) index = 0;
    if (sig == Sig("gTRC")) index = 1;
    if (sig == Sig("bTRC")) index = 2;
    if (index >= 0) {
      if ((err = readData(offset, data, 4, &full)) != nullptr) return err;
      if (full && be32(data) == 1) {
        unsigned long got = 2;
        if ((err = file.Read(data + 4, &got)) != nullptr) return err;
        if (got == 2) {
          tags->gammas[index] = (int32_t(data[4]) << 8) | data[5];
          tags->flags |= 16u << index;
        }
      }
    }
    if (sig == Sig("wtpt")) {
      if ((err = readData(offset, data, 12, &full)) != nullptr) return err;
      if (full) {
        for (int k = 0; k < 3; ++k) tags->white[k] = static_cast<int32_t>(be32(data + 4 * k));
        tags->flags |= kWhite;
      }
    }
    if (sig == Sig("A2B0") || sig == Sig("A2B1") || sig == Sig("A2B2") || sig == Sig("B2A0") ||
        sig == Sig("B2A1") || sig == Sig("B2A2"))
      tags->flags |= kLookupTables;
    if ((err = file.Seek(static_cast<long>(position))) != nullptr) return err;
  }
  return nullptr;
}

}  // namespace

IPlavexError* CPlavexFilterVRXEngine::CompareProfileTags() {
  m_bProfilesEquivalent = false;
  if (m_nSourceChannels != m_nDestinationChannels ||
      std::memcmp(m_szSourceSignature, m_szDestinationSignature, 4) != 0)
    return nullptr;
  ProfileTags source, destination;
  IPlavexError* err = nullptr;
  {
    CProfileFile file;
    err = ScanProfile(file, m_fileSource, &source);
    IPlavexError* closeErr = file.Close();
    if (!err) err = closeErr;
    else if (closeErr) closeErr->Release();
  }
  if (!err) {
    CProfileFile file;
    err = ScanProfile(file, m_fileDestination, &destination);
    IPlavexError* closeErr = file.Close();
    if (!err) err = closeErr;
    else if (closeErr) closeErr->Release();
  }
  if (err) return PLAVEX_ADD(kSrc, err);

  if ((source.flags & kLookupTables) || (destination.flags & kLookupTables)) return nullptr;
  if ((source.flags & kMatrixTrc) != kMatrixTrc) return nullptr;
  if ((destination.flags & kMatrixTrc) != (source.flags & kMatrixTrc)) return nullptr;
  for (int i = 0; i < 9; ++i)
    if (Diff(source.colorants[i], destination.colorants[i]) > kXYZTolerance) return nullptr;
  for (int i = 0; i < 3; ++i)
    if (Diff(source.white[i], destination.white[i]) > kXYZTolerance) return nullptr;
  for (int i = 0; i < 3; ++i)
    if (Diff(source.gammas[i], destination.gammas[i]) > kGammaTolerance) return nullptr;
  m_bProfilesEquivalent = true;
  return nullptr;
}
