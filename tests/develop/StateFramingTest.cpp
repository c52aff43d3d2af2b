// The framing every settings record shares: what is written into buffers of
// every size, and the length field of top-level records.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "DevelopTestBytes.h"
#include "develop/CZrExposureAdjustment.h"
#include "develop/CZrFisheye.h"
#include "develop/CZrHueChannel.h"
#include "develop/CHeuristic.h"
#include "develop/CZrImageProcSet.h"
#include "develop/CZrLEGeneral.h"
#include "develop/CZrLumevo.h"
#include "develop/CZrLutGroup.h"
#include "develop/CZrNoiseReduction.h"
#include "develop/CZrRedEyeReduction.h"
#include "develop/CZrSizeRes.h"
#include "develop/CZrUSMList.h"
#include "develop/CZrVignette.h"
#include "develop/CZrWBAdjustment.h"

namespace {

// Serialises one sample of each settings record into buffers of many sizes, and checks that
// readers refuse bad input without changing their target. Records owns the samples, and Cases
// wraps their Write calls in closures that refer back into it, so a Records object has to outlive
// its cases. WriteInto supplies the buffers, and its fill byte lets a test tell written bytes from
// untouched ones. The read tests call the readers directly and check the target's state
// afterwards.
struct Case {
  const char* name;
  // True when bytes 18 to 21 hold a length that depends on how much was written. A single usm pass
  // has none, so its bytes there must match the full record.
  bool topLevel;
  std::function<int32_t(uint8_t*, int32_t)> write;
  int32_t expectedSize;
};

// Holds the records alive for the cases.
struct Records {
  CZrExposureAdjustment exposure;
  CZrWBAdjustment wb;
  CZrUSMList usm;
  CZrUSM pass;
  CZrNoiseReduction noise;
  CZrLEGeneral le;
  CZrVignette vignette;
  CZrRedEyeReduction redEye;
  CZrLumevo lumevo;
  CZrFisheye fisheye;
  CZrSizeRes geometry{1000, 750, nullptr, 300.0};
  CZrLutGroup curves;
  CZrImageProcSet container;
  Records() {
    exposure.m_exposureCompensation = 0.75;
    wb.m_red = 2.0;
    wb.m_blue = 1.5;
    pass.m_amount = 150;
    usm.Add(pass);
    usm.Add(pass);
    redEye.Add({1, 2, 3});
    redEye.Add({4, 5, 6});
    static const ZrRGB k = {1, 2, 3};
    CZrLutChannel* red = curves.CreateChannel(1, k, k, k);
    // A new channel already holds two points, so this makes three and accounts for the 2 + 3
    // points in the expected size of the curves case.
    red->AddPoint(0.5, 0.6);
    // These are addresses of sibling members, so a copied Records would still point into the
    // original. Both records count towards the container's size: 326 + 48 + 51 = 425.
    container.m_exposure = &exposure;
    container.m_whiteBalance = &wb;
  }
};

std::vector<Case> Cases(Records& r) {
  auto w = [](IZrState& s) { return [&s](uint8_t* b, int32_t n) { return s.Write(b, n); }; };
  return {
      {"exposure", true, w(r.exposure), 48},
      {"white balance", true, w(r.wb), 51},
      {"usm list", true, w(r.usm), 23 + 2 * 27},
      {"usm pass", false, w(r.pass), 27},
      {"noise", true, w(r.noise), 27},
      {"le general", true, w(r.le), 30},
      {"vignette", true, w(r.vignette), 24},
      {"red eye", true, w(r.redEye), 28 + 2 * 12},
      {"lumevo", true, w(r.lumevo), 28},
      {"fisheye", true, w(r.fisheye), 27},
      {"geometry", true, w(r.geometry), 259},
      {"curves", true, w(r.curves), 33 + 2 * 111 + 16 * (2 + 3)},
      {"container", true, w(r.container), 326 + 48 + 51},
  };
}

// Writes into a buffer of n bytes pre-filled with fill.
std::vector<uint8_t> WriteInto(const Case& c, int32_t n, uint8_t fill, int32_t* result) {
  // The eight spare bytes keep a small overrun inside the vector, where the fill comparison can
  // see it. With n = 0 the writer gets a null pointer instead.
  std::vector<uint8_t> buf((size_t)n + 8, fill);
  *result = c.write(n ? buf.data() : nullptr, n);
  return buf;
}

}  // namespace

TEST(StateFraming, GetSizeEqualsWriteIntoAnyBuffer) {
  Records r;
  for (const Case& c : Cases(r)) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.write(nullptr, 0), c.expectedSize);
    // The sizes fall around the 16-byte identifier, the header's end at 22 and the full record.
    // Write returns the full size for each, so a result above n means the record was cut.
    for (int32_t n : {0, 1, 16, 17, 21, 22, c.expectedSize - 1, c.expectedSize, c.expectedSize + 100}) {
      int32_t res;
      WriteInto(c, n, 0, &res);
      EXPECT_EQ(res, c.expectedSize) << "size " << n;
    }
  }
}

// Into a buffer of every size: a prefix of the full record is written, up to
// a field boundary, nothing after it; a top-level record's length then counts
// exactly the fields written.
TEST(StateFraming, WritesWhatFitsAndPatchesTheLength) {
  Records r;
  for (const Case& c : Cases(r)) {
    SCOPED_TRACE(c.name);
    int32_t res;
    std::vector<uint8_t> full = WriteInto(c, c.expectedSize, 0, &res);
    full.resize((size_t)c.expectedSize);
    for (int32_t n = 0; n <= c.expectedSize; ++n) {
      std::vector<uint8_t> a = WriteInto(c, n, 0x00, &res);
      std::vector<uint8_t> b = WriteInto(c, n, 0xFF, &res);
      // The written region is where the two fills agree.
      size_t written = 0;
      while (written < a.size() && a[written] == b[written]) ++written;
      // Once the fills differ they must differ to the end; a later match would mean a field was
      // skipped and a following one stored. The spare bytes are covered too.
      for (size_t i = written; i < a.size(); ++i) ASSERT_NE(a[i], b[i]) << "size " << n << " byte " << i;
      ASSERT_LE(written, (size_t)n);
      if (n < 16) {
        ASSERT_EQ(written, 0u) << n;
        continue;
      }
      ASSERT_GE(written, 16u);
      if (n >= 18) {
        ASSERT_GE(written, 18u);
      }
      for (size_t i = 0; i < written; ++i) {
        // A cut record stores a smaller length than the full one, so these four bytes are checked
        // separately below.
        if (c.topLevel && i >= 18 && i < 22) continue;
        ASSERT_EQ(a[i], full[i]) << "size " << n << " byte " << i;
      }
      if (c.topLevel) {
        if (n < 22) {
          ASSERT_EQ(written, n < 18 ? 16u : 18u) << "the length is not reached below 22 bytes";
        } else {
          // Little-endian. The top byte is cast first because 128 or more shifted by 24 does not
          // fit a signed int.
          uint32_t len = a[18] | (a[19] << 8) | (a[20] << 16) | ((uint32_t)a[21] << 24);
          // The length includes its own four bytes but not the 18 before them: a whole exposure
          // record of 48 bytes stores 30.
          ASSERT_EQ(len, written - 18) << "size " << n;
        }
      }
    }
  }
}

TEST(StateFraming, ReadRejectsShortForeignAndNullBuffers) {
  Records r;
  std::vector<uint8_t> bytes = WriteAll(r.exposure);
  CZrExposureAdjustment target;
  target.m_hueStep = 9;
  EXPECT_EQ(target.Read(bytes.data(), 15), 0);
  EXPECT_EQ(target.Read(nullptr, 48), 0);
  for (size_t i = 0; i < 16; ++i) {
    std::vector<uint8_t> changed = bytes;
    // One flipped bit in any identifier byte must cause a refusal, so comparing just part of the
    // identifier would fail here.
    changed[i] ^= 0x01;
    EXPECT_EQ(target.Read(changed.data(), 48), 0) << i;
  }
  EXPECT_EQ(target.m_hueStep, 9u);
}

// A null buffer with a non-zero size is refused by every reader, and nothing
// of the target changes.
TEST(StateFraming, EveryReaderRefusesANullBufferWithASize) {
  Records r;
  CZrHueChannel hue(&r.curves, 2);
  CZrLutChannel* master = static_cast<CZrLutChannel*>(r.curves.GetChannel(0));
  master->AddPoint(0.25, 0.5);
  struct Reader {
    const char* name;
    std::function<int32_t(int32_t)> readNull;  // reads (nullptr, size)
    // Serialises the target for the before and after comparison; the policy entry writes the whole
    // geometry record.
    std::function<std::vector<uint8_t>()> bytes;
  };
  auto state = [](IZrState& s) {
    return Reader{"", [&s](int32_t n) { return s.Read(nullptr, n); }, [&s] { return WriteAll(s); }};
  };
  auto named = [](const char* name, Reader rd) {
    rd.name = name;
    return rd;
  };
  std::vector<Reader> readers = {
      named("exposure", state(r.exposure)),   named("white balance", state(r.wb)),
      named("usm list", state(r.usm)),        named("usm pass", state(r.pass)),
      named("noise", state(r.noise)),         named("le general", state(r.le)),
      named("vignette", state(r.vignette)),   named("red eye", state(r.redEye)),
      named("lumevo", state(r.lumevo)),       named("fisheye", state(r.fisheye)),
      named("curve group", state(r.curves)),  named("curve channel", state(*master)),
      named("hue channel", state(hue)),
      {"geometry", [&](int32_t n) { return r.geometry.ReadSettings(nullptr, n, 1000, 750); },
       [&] { return WriteAll(r.geometry); }},
      {"policy record", [&](int32_t n) { return r.geometry.GetPolicy()->ReadState(nullptr, (uint32_t)n); },
       [&] { return WriteAll(r.geometry); }},
      {"container", [&](int32_t n) { return r.container.ReadSettings(nullptr, n, 1000, 750); },
       [&] { return WriteAll(r.container); }},
  };
  for (const Reader& rd : readers) {
    SCOPED_TRACE(rd.name);
    const std::vector<uint8_t> before = rd.bytes();
    for (int32_t n : {16, 22, 300, 4096}) EXPECT_EQ(rd.readNull(n), 0) << n;
    EXPECT_EQ(rd.bytes(), before);
  }
  EXPECT_EQ(r.container.m_readMarker, 0u);
}
