// Records that read into a defaulted copy: cut at every byte, each field the
// data holds whole is taken and every other field keeps its default.
#include <gtest/gtest.h>

#include <functional>

#include "DevelopTestBytes.h"
#include "develop/CZrFisheye.h"
#include "develop/CZrLEGeneral.h"
#include "develop/CZrLumevo.h"
#include "develop/CZrNoiseReduction.h"
#include "develop/CZrVignette.h"
#include "develop/CZrWBAdjustment.h"

namespace {

// Reads hand-built records cut at different lengths and checks what the target holds afterwards.
// Each case pairs a complete record with the positions of its fields, and Make adds closures that
// write a fresh object, or read into a spoiled one and write it back. The test lays the fields
// that fit over the default bytes and compares the result with what the second closure returns.
struct Field {
  size_t offset, width;
};

struct Case {
  const char* name;
  TestBytes golden;                                       // from the layout table
  std::vector<Field> fields;
  std::function<std::vector<uint8_t>()> writeDefault;      // a fresh record's bytes
  std::function<std::vector<uint8_t>(const uint8_t*, int32_t, int32_t*)> readThenWrite;
};

// The closures outlive this call, so spoil is captured by value. It alters the object before the
// read: a reader that merely left missing fields alone would show the spoiled value, not the
// default.
template <class R>
Case Make(const char* name, TestBytes golden, std::vector<Field> fields, std::function<void(R&)> spoil) {
  Case c;
  c.name = name;
  c.golden = golden;
  c.fields = fields;
  c.writeDefault = [] {
    R r;
    return WriteAll(r);
  };
  c.readThenWrite = [spoil](const uint8_t* b, int32_t n, int32_t* result) {
    R r;
    spoil(r);  // a previous value never survives a read
    *result = r.Read(b, n);
    return WriteAll(r);
  };
  return c;
}

std::vector<Case> Cases() {
  std::vector<Case> v;
  {
    TestBytes g;
    // The length 33 is its own 4 bytes plus 29 of fields, so the record ends at 18 + 33 = 51,
    // where the last listed field ends too.
    g.guid("{BF3C6C20-04CA-11D4-A90A-00AA00B1C1B7}").u16(4).u32(33);
    g.f64(1.75).f64(0.5).u32(3).u32(770).u16(4100).u16(260).u8(9);
    v.push_back(Make<CZrWBAdjustment>("white balance", g, {{22, 8}, {30, 8}, {38, 4}, {42, 4}, {46, 2}, {48, 2}, {50, 1}},
                                      [](CZrWBAdjustment& r) { r.m_kelvin = 1234; }));
  }
  {
    TestBytes g;
    g.guid("{926F13E0-AC19-11D4-BFF7-000103208145}").u16(2).u32(9).u32(7).u8(1);
    v.push_back(Make<CZrNoiseReduction>("noise", g, {{22, 4}, {26, 1}}, [](CZrNoiseReduction& r) { r.m_level = 3; }));
  }
  {
    TestBytes g;
    g.guid("{E55C1D00-261B-11D6-BFF7-00D0B7924146}").u16(2).u32(12).u16(1).u16(2).u16(3).u16(4);
    v.push_back(Make<CZrLEGeneral>("le general", g, {{22, 2}, {24, 2}, {26, 2}, {28, 2}},
                                   [](CZrLEGeneral& r) { r.m_values[3] = 8; }));
  }
  {
    TestBytes g;
    g.guid("{AC6BD5C0-8CF6-11D6-B137-00D0B7924146}").u16(1).u32(6).i16(-12);
    v.push_back(Make<CZrVignette>("vignette", g, {{22, 2}}, [](CZrVignette& r) { r.m_amount = 5; }));
  }
  {
    TestBytes g;
    g.guid("{AF62868E-B5DC-4D09-961C-699DD054FA0A}").u16(1).u32(10).u16(1).u16(2).u16(3);
    v.push_back(Make<CZrLumevo>("lumevo", g, {{22, 2}, {24, 2}, {26, 2}}, [](CZrLumevo& r) { r.m_b = 1; }));
  }
  {
    TestBytes g;
    g.hex("2d 93 7d 23 69 bb 4f 9b 88 7c 87 ce 3a cc d6 ea").u16(1).u32(9).u8(1).u32(6);
    v.push_back(Make<CZrFisheye>("fisheye", g, {{22, 1}, {23, 4}}, [](CZrFisheye& r) { r.m_mode = 0; }));
  }
  return v;
}

}  // namespace

TEST(TolerantRead, EveryCutKeepsDefaultsForTheMissingFields) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> defaults = c.writeDefault();
    ASSERT_EQ(defaults.size(), c.golden.size());
    // From 18 to 21 bytes the length field itself is incomplete, yet the read must still succeed
    // and leave plain defaults.
    for (size_t n = 18; n <= c.golden.size(); ++n) {
      std::vector<uint8_t> expect = defaults;
      // A field counts once its last byte is present: the first white balance field, 8 bytes at
      // 22, is still the default at n = 29 and is taken at n = 30.
      for (const Field& f : c.fields)
        if (f.offset + f.width <= n)
          std::copy(c.golden.b.begin() + f.offset, c.golden.b.begin() + f.offset + f.width, expect.begin() + f.offset);
      int32_t result = 0;
      std::vector<uint8_t> got = c.readThenWrite(c.golden.data(), (int32_t)n, &result);
      EXPECT_EQ(result, (int32_t)c.golden.size()) << n;
      EXPECT_EQ(Hex(got), Hex(expect)) << n;
    }
    // The whole record round-trips byte-exact.
    int32_t result = 0;
    EXPECT_EQ(c.readThenWrite(c.golden.data(), (int32_t)c.golden.size(), &result), c.golden.b);
  }
}
