// The generated standard profile folder: file layout, colour as an
// independent colour management module (LittleCMS) reads it, and the
// library's own colour engine working with every profile.
#include <gtest/gtest.h>
#include <lcms2.h>

#include "color/engine/ZrcmEngine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Builds the full path of a profile from its bare file name; the folder macro has to be defined
// when this is compiled.
std::string ProfilePath(const std::string& name)
{
    return std::string(ZR_TEST_COMMON_FILES_DIR) + "/Zerin/Profiles/" + name;
}

// A file that cannot be opened gives an empty vector, the same as an empty file, so tests check
// the size before they index into the bytes.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

// ICC data is big-endian. The bytes are widened before shifting, since a byte promoted to int
// could overflow at a shift of 24. Nothing is checked against the end of the vector: the caller
// must know that four bytes exist at this offset.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t((b[at] << 8) | b[at + 1]); }

// Packs four characters into a signature, so the text must have at least four: "RGB " with its
// blank gives 0x52474220. SigText is the inverse.
uint32_t Sig(const char* s)
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint8_t(s[3]);
}

std::string SigText(uint32_t v)
{
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
        s[i] = char(v >> (24 - 8 * i));
    return s;
}

// One row of the tag table. The offset counts from the start of the file, not from the end of the
// table.
struct TagEntry {
    std::string sig;
    uint32_t offset;
    uint32_t size;
};

// Reads the count at byte 128, after the 128-byte header, and then 12-byte entries from byte 132.
// The loop also stops at the end of the file, so an overstated count gives a shorter list instead
// of a read past the end. The offsets and sizes in the entries are not checked here.
std::vector<TagEntry> TagTable(const std::vector<uint8_t>& p)
{
    std::vector<TagEntry> tags;
    if (p.size() < 132)
        return tags;
    const uint32_t count = U32(p, 128);
    for (uint32_t i = 0; i < count && 132 + 12 * (i + 1) <= p.size(); ++i)
        tags.push_back({SigText(U32(p, 132 + 12 * i)), U32(p, 136 + 12 * i), U32(p, 140 + 12 * i)});
    return tags;
}

// Returns the first match, or null. The pointer leads into the caller's vector, which is why the
// overload for temporaries is deleted.
const TagEntry* FindTag(const std::vector<TagEntry>& tags, const std::string& sig)
{
    for (const auto& t : tags)
        if (t.sig == sig)
            return &t;
    return nullptr;
}

// A table must outlive the entries found in it.
const TagEntry* FindTag(std::vector<TagEntry>&&, const std::string&) = delete;

// Rounds up to a multiple of four, the alignment of tag data: 107 becomes 108, and 108 stays 108.
uint32_t Round4(uint32_t v) { return (v + 3) & ~3u; }

// The type each tag must carry.
std::string ExpectedType(const std::string& tag)
{
    if (tag == "desc")
        return "desc";
    if (tag == "cprt")
        return "text";
    if (tag == "wtpt" || tag == "rXYZ" || tag == "gXYZ" || tag == "bXYZ")
        return "XYZ ";
    if (tag == "rTRC" || tag == "gTRC" || tag == "bTRC" || tag == "kTRC")
        return "curv";
    // What is left in Specs() are the A2B and B2A tables.
    return "mft2";
}

// Each tag type's own counts account for exactly the bytes of the tag, as a
// strict reader checks them.
void ExpectTypeBodyFits(const std::vector<uint8_t>& p, const TagEntry& t)
{
    // The caller has already checked that the tag lies within the file and has at least 12 bytes,
    // so the type, the reserved word and the first count can be read. A failing ASSERT below
    // leaves this helper only; the calling test goes on with its next check.
    const std::string type = SigText(U32(p, t.offset));
    if (type == "desc") {
        const uint32_t n = U32(p, t.offset + 8);
        // A count of 0 would make the index of the terminator below point before the text.
        ASSERT_GE(n, 1u);
        // The 90 fixed bytes are 12 up to the text, 8 for the Unicode language and count, and 70
        // for the ScriptCode part. A text of 17 bytes with its terminator therefore makes a tag of
        // 107.
        EXPECT_EQ(t.size, 90u + n);
        EXPECT_EQ(p[t.offset + 12 + n - 1], 0) << "ASCII text not terminated";
    } else if (type == "text") {
        EXPECT_EQ(p[t.offset + t.size - 1], 0) << "text not terminated";
    } else if (type == "XYZ ") {
        // Eight bytes of type and reserved word, then three 4-byte numbers.
        EXPECT_EQ(t.size, 20u);
    } else if (type == "curv") {
        // Twelve bytes precede the 2-byte entries, so a curve with a single entry has 14 bytes.
        EXPECT_EQ(t.size, 12u + 2u * U32(p, t.offset + 8));
    } else if (type == "mft2") {
        // These are 64-bit because the product below can pass 32 bits: 255 grid points on four
        // inputs with four outputs would already do so.
        const uint64_t in = p[t.offset + 8], out = p[t.offset + 9], g = p[t.offset + 10];
        const uint64_t n = U16(p, t.offset + 48), m = U16(p, t.offset + 50);
        // Bounds the channel counts before they are used as an exponent and as factors.
        ASSERT_TRUE(in >= 1 && in <= 4 && out >= 1 && out <= 4 && g >= 2 && n >= 2 && m >= 2);
        uint64_t nodes = 1;
        for (uint64_t i = 0; i < in; ++i)
            nodes *= g;
        // The header takes 52 bytes, followed by input tables, grid and output tables in 16-bit
        // entries. Three inputs with 4096 entries each take 24576 bytes, which puts the grid at
        // byte 24628.
        EXPECT_EQ(uint64_t(t.size), 52u + 2u * (n * in + nodes * out + m * out));
        // The matrix is the identity (it only applies to XYZ input).
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(U32(p, t.offset + 12 + 4 * i), (i % 4 == 0) ? 0x10000u : 0u);
    }
}

// What a stored profile must contain. The signatures are written with their padding blanks,
// because Sig reads four characters and SigText returns four.
struct ProfileSpec {
    const char* file;
    const char* deviceClass;
    const char* colourSpace;
    const char* pcs;
    std::vector<std::string> tags; // in table order
};

// GoogleTest finds this by overload and prints the file name for a failing parameter instead of
// the raw bytes of the struct.
void PrintTo(const ProfileSpec& spec, std::ostream* os) { *os << spec.file; }

// The list is built on the first call and then shared by the layout suite and the engine test, so
// a profile added here is covered by both.
const std::vector<ProfileSpec>& Specs()
{
    static const std::vector<ProfileSpec> specs = {
        {"ZRsRGB.icm", "mntr", "RGB ", "XYZ ", {"desc", "cprt", "wtpt", "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"}},
        {"ZRAdobe.icm", "mntr", "RGB ", "XYZ ", {"desc", "cprt", "wtpt", "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"}},
        {"ZRNTSC.icm", "mntr", "RGB ", "XYZ ", {"desc", "cprt", "wtpt", "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"}},
        {"ZRGrayG22.icm", "mntr", "GRAY", "XYZ ", {"desc", "cprt", "wtpt", "kTRC"}},
        {"ZrCMYK.icm", "prtr", "CMYK", "Lab ", {"desc", "cprt", "wtpt", "A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2"}},
        {"ZrLch2.icm", "abst", "Lch ", "Lch ", {"desc", "cprt", "wtpt", "A2B0", "B2A0"}},
        {"ZRLab.icm", "abst", "Lab ", "Lab ", {"desc", "cprt", "wtpt", "A2B0", "B2A0"}},
        {"ZRRBase_QRW.icm", "scnr", "RGB ", "Lab ", {"desc", "cprt", "wtpt", "A2B0", "B2A0"}},
        {"ZRR7_QRW.icm", "scnr", "RGB ", "Lab ", {"desc", "cprt", "wtpt", "A2B0", "B2A0"}},
    };
    return specs;
}

// LittleCMS handles are plain void pointers, which unique_ptr cannot delete without being told
// how.
struct ProfileCloser {
    void operator()(void* h) const
    {
        if (h)
            cmsCloseProfile(h);
    }
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;

struct TransformCloser {
    void operator()(void* t) const
    {
        if (t)
            cmsDeleteTransform(t);
    }
};
using TransformPtr = std::unique_ptr<void, TransformCloser>;

// The result is null when LittleCMS cannot open the file or rejects its header, so callers test
// the pointer first.
ProfilePtr Open(const std::string& file) { return ProfilePtr(cmsOpenProfileFromFile(ProfilePath(file).c_str(), "r")); }

// Takes ownership of the curve. The profile stores its own copies, so the curve is freed here
// once, although it serves all three channels.
ProfilePtr ReferenceRgb(cmsCIExyY white, cmsCIExyYTRIPLE primaries, cmsToneCurve* curve)
{
    cmsToneCurve* curves[3] = {curve, curve, curve};
    ProfilePtr p(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return p;
}

ProfilePtr ReferenceAdobe()
{
    // 563/256 is 2.19921875, the exact value of the stored gamma entry, so the comparison is not
    // disturbed by the rounding from 2.2.
    return ReferenceRgb({0.3127, 0.3290, 1.0}, {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}},
                        cmsBuildGamma(nullptr, 563.0 / 256.0));
}

double DeltaE(const cmsCIELab& a, const cmsCIELab& b) { return cmsDeltaE(&a, &b); }

// ---------------------------------------------------------------------------
// File layout

class ProfileLayoutTest : public ::testing::TestWithParam<ProfileSpec> {};

TEST_P(ProfileLayoutTest, HeaderAndTagTableAreWellFormed)
{
    const ProfileSpec& spec = GetParam();
    const std::vector<uint8_t> p = ReadFile(ProfilePath(spec.file));
    // Stops here for a missing file, which ReadFile returns as empty; the header reads below need
    // these 132 bytes.
    ASSERT_GE(p.size(), 132u) << spec.file << " missing or truncated";

    EXPECT_EQ(U32(p, 0), p.size()) << "size field";
    EXPECT_EQ(p.size() % 4, 0u);
    EXPECT_EQ(U32(p, 8), 0x02100000u) << "version 2.1";
    EXPECT_EQ(SigText(U32(p, 12)), spec.deviceClass);
    EXPECT_EQ(SigText(U32(p, 16)), spec.colourSpace);
    EXPECT_EQ(SigText(U32(p, 20)), spec.pcs);
    EXPECT_EQ(SigText(U32(p, 36)), "acsp");
    // The illuminant words divided by 65536 are about 0.9642, 1.0 and 0.8249.
    EXPECT_EQ(U32(p, 64), 0u) << "rendering intent";
    // D50 illuminant as s15Fixed16.
    EXPECT_EQ(U32(p, 68), 0x0000F6D6u);
    EXPECT_EQ(U32(p, 72), 0x00010000u);
    EXPECT_EQ(U32(p, 76), 0x0000D32Du);
    for (size_t i = 100; i < 128; ++i)
        EXPECT_EQ(p[i], 0) << "reserved header byte " << i;

    const std::vector<TagEntry> tags = TagTable(p);
    // Must stop on a mismatch, since the loop indexes spec.tags by position in the file's table.
    ASSERT_EQ(tags.size(), spec.tags.size());
    // Tag data may begin only after the table: with 5 tags at byte 192, with 9 at byte 240.
    const uint32_t dataStart = 132 + 12 * uint32_t(tags.size());
    // Marks the bytes that belong to some tag, so that the rest can be checked as padding at the
    // end.
    std::vector<bool> covered(p.size(), false);
    for (size_t i = 0; i < tags.size(); ++i) {
        const TagEntry& t = tags[i];
        SCOPED_TRACE(t.sig);
        EXPECT_EQ(t.sig, spec.tags[i]);
        EXPECT_EQ(t.offset % 4, 0u);
        ASSERT_GE(t.offset, dataStart);
        // The sum is formed in 64 bits so that a huge offset cannot wrap and pass. Everything
        // below that indexes p or covered by this tag relies on this check.
        ASSERT_LE(uint64_t(t.offset) + t.size, p.size());
        ASSERT_GE(t.size, 12u);
        EXPECT_EQ(SigText(U32(p, t.offset)), ExpectedType(t.sig));
        EXPECT_EQ(U32(p, t.offset + 4), 0u) << "reserved word";
        ExpectTypeBodyFits(p, t);
        // Tags either share their data exactly or do not overlap at all.
        for (size_t j = 0; j < i; ++j) {
            const TagEntry& o = tags[j];
            // Exact sharing lets rTRC, gTRC and bTRC point at one curve. A partial overlap would
            // mean that one tag's data runs into another's.
            const bool same = o.offset == t.offset && o.size == t.size;
            const bool apart = o.offset + o.size <= t.offset || t.offset + t.size <= o.offset;
            EXPECT_TRUE(same || apart) << "overlaps " << o.sig;
        }
        for (uint32_t k = t.offset; k < t.offset + t.size; ++k)
            covered[k] = true;
    }
    // Bytes after the table that no tag claims must be zero, which covers the alignment gaps
    // between tags and at the end of the file.
    for (size_t k = dataStart; k < p.size(); ++k) {
        if (!covered[k]) {
            EXPECT_EQ(p[k], 0) << "padding byte " << k << " is not zero";
        }
    }
}

// Complements the byte checks above with a second reader: cmsReadTag parses the tag's content and
// returns null when it cannot, so more is tested here than the presence of the tag.
TEST_P(ProfileLayoutTest, OpensInLittleCmsWithItsTags)
{
    const ProfileSpec& spec = GetParam();
    ProfilePtr h = Open(spec.file);
    ASSERT_TRUE(h) << spec.file;
    EXPECT_EQ(uint32_t(cmsGetDeviceClass(h.get())), Sig(spec.deviceClass));
    EXPECT_EQ(uint32_t(cmsGetColorSpace(h.get())), Sig(spec.colourSpace));
    EXPECT_EQ(uint32_t(cmsGetPCS(h.get())), Sig(spec.pcs));
    EXPECT_EQ(cmsGetTagCount(h.get()), cmsInt32Number(spec.tags.size()));
    for (const std::string& tag : spec.tags)
        EXPECT_NE(cmsReadTag(h.get(), cmsTagSignature(Sig(tag.c_str()))), nullptr) << tag;
}

INSTANTIATE_TEST_SUITE_P(ProfileFolder, ProfileLayoutTest, ::testing::ValuesIn(Specs()),
                         [](const ::testing::TestParamInfo<ProfileSpec>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "ZRsRGB.icm" becomes "ZRsRGBicm". The names must stay
                             // distinct after the removal. The cast is needed because isalnum is
                             // undefined for a negative char.
                             std::string n = info.param.file;
                             n.erase(std::remove_if(n.begin(), n.end(), [](char c) { return !isalnum(uint8_t(c)); }),
                                     n.end());
                             return n;
                         });

// ---------------------------------------------------------------------------
// Matrix/TRC and grey profiles against LittleCMS's own profiles

// sRGB to the Adobe-compatible space through the generated profiles and
// through LittleCMS's own: every 8-bit colour on a fine lattice within a code.
TEST(ProfileFolderColourTest, SrgbToAdobeAgreesWithLittleCmsProfiles)
{
    ProfilePtr srgb = Open("ZRsRGB.icm");
    ProfilePtr adobe = Open("ZRAdobe.icm");
    ProfilePtr refSrgb(cmsCreate_sRGBProfile());
    ProfilePtr refAdobe = ReferenceAdobe();
    ASSERT_TRUE(srgb && adobe && refSrgb && refAdobe);

    for (cmsUInt32Number intent : {INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC}) {
        // Both transforms use the same intent, formats and flags, so a difference between them
        // comes from the profiles.
        TransformPtr ours(cmsCreateTransform(srgb.get(), TYPE_RGB_8, adobe.get(), TYPE_RGB_8, intent, 0));
        TransformPtr ref(cmsCreateTransform(refSrgb.get(), TYPE_RGB_8, refAdobe.get(), TYPE_RGB_8, intent, 0));
        ASSERT_TRUE(ours && ref);
        std::vector<uint8_t> in;
        // Steps of 5 hit both 0 and 255 and give 52 values per channel, 140608 colours in all.
        for (int r = 0; r < 256; r += 5)
            for (int g = 0; g < 256; g += 5)
                for (int b = 0; b < 256; b += 5)
                    in.insert(in.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
        // Adds greys next to black and white that the lattice misses, where the foot of the curve
        // and clipping matter most.
        for (uint8_t v : {0, 1, 2, 3, 254, 255})
            in.insert(in.end(), {v, v, v});
        const cmsUInt32Number n = cmsUInt32Number(in.size() / 3);
        std::vector<uint8_t> a(in.size()), b(in.size());
        cmsDoTransform(ours.get(), in.data(), a.data(), n);
        cmsDoTransform(ref.get(), in.data(), b.data(), n);
        int worst = 0;
        size_t worstAt = 0;
        // Compares channel by channel and remembers the byte with the largest difference. Dividing
        // by 3 and multiplying again finds the first byte of its pixel: byte 7 belongs to the
        // pixel at 6.
        for (size_t i = 0; i < a.size(); ++i) {
            const int d = std::abs(int(a[i]) - int(b[i]));
            if (d > worst) {
                worst = d;
                worstAt = i;
            }
        }
        EXPECT_LE(worst, 1) << "intent " << intent << " at input " << int(in[worstAt / 3 * 3]) << ","
                            << int(in[worstAt / 3 * 3 + 1]) << "," << int(in[worstAt / 3 * 3 + 2]);
    }
}

// Each RGB profile on its own: device colours to D50 Lab as the published
// colorimetry gives them.
TEST(ProfileFolderColourTest, RgbProfilesMatchPublishedColorimetry)
{
    // Holds a unique_ptr, so a case cannot be copied and the loop below takes it by reference.
    struct Case {
        const char* file;
        ProfilePtr reference;
    };
    Case cases[] = {
        {"ZRsRGB.icm", ProfilePtr(cmsCreate_sRGBProfile())},
        {"ZRAdobe.icm", ReferenceAdobe()},
        {"ZRNTSC.icm", ReferenceRgb({0.310, 0.316, 1.0}, {{0.67, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.14, 0.08, 1.0}},
                                    cmsBuildGamma(nullptr, 563.0 / 256.0))},
    };
    // A null white point means D50, the white of the profile connection space, so no further
    // adaptation enters the Lab values.
    ProfilePtr lab(cmsCreateLab4Profile(nullptr));
    for (Case& c : cases) {
        SCOPED_TRACE(c.file);
        ProfilePtr ours = Open(c.file);
        ASSERT_TRUE(ours && c.reference);
        // Without optimisation LittleCMS evaluates the profile's own curves and matrix rather than
        // a precomputed shortcut, whose error would count against the tolerance of 0.1.
        TransformPtr t1(cmsCreateTransform(ours.get(), TYPE_RGB_16, lab.get(), TYPE_Lab_DBL,
                                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE));
        TransformPtr t2(cmsCreateTransform(c.reference.get(), TYPE_RGB_16, lab.get(), TYPE_Lab_DBL,
                                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE));
        ASSERT_TRUE(t1 && t2);
        double worst = 0.0;
        for (int r = 0; r <= 16; ++r)
            for (int g = 0; g <= 16; ++g)
                for (int b = 0; b <= 16; ++b) {
                    // Step 16 gives 65536, one more than fits, so it is clamped to 65535. The
                    // lattice has 17 values per channel and 4913 colours.
                    const uint16_t rgb[3] = {uint16_t(std::min(65535, r * 4096)), uint16_t(std::min(65535, g * 4096)),
                                             uint16_t(std::min(65535, b * 4096))};
                    cmsCIELab l1, l2;
                    cmsDoTransform(t1.get(), rgb, &l1, 1);
                    cmsDoTransform(t2.get(), rgb, &l2, 1);
                    worst = std::max(worst, DeltaE(l1, l2));
                }
        EXPECT_LT(worst, 0.1);
    }
}

// The white point tag must hold the space's own white, not the D50 to which the colorants are
// adapted.
TEST(ProfileFolderColourTest, RgbWhitePointsAreTheStandardsOwn)
{
    struct Case {
        const char* file;
        double x, y; // chromaticity of the white
    } cases[] = {{"ZRsRGB.icm", 0.3127, 0.3290}, {"ZRAdobe.icm", 0.3127, 0.3290}, {"ZRNTSC.icm", 0.310, 0.316}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> p = ReadFile(ProfilePath(c.file));
        const std::vector<TagEntry> tags = TagTable(p);
        const TagEntry* w = FindTag(tags, "wtpt");
        ASSERT_TRUE(w);
        // The three values are signed fixed-point numbers with 16 fraction bits, after 8 bytes of
        // type and reserved word. For D65 they are about 0.9505, 1 and 1.0891; their sum of 3.0396
        // gives back x = 0.3127 and y = 0.3290.
        const double X = int32_t(U32(p, w->offset + 8)) / 65536.0;
        const double Y = int32_t(U32(p, w->offset + 12)) / 65536.0;
        const double Z = int32_t(U32(p, w->offset + 16)) / 65536.0;
        EXPECT_NEAR(Y, 1.0, 1e-4);
        EXPECT_NEAR(X / (X + Y + Z), c.x, 1e-4);
        EXPECT_NEAR(Y / (X + Y + Z), c.y, 1e-4);
    }
}

// Gamma 2.2 curves are stored as the single u8Fixed8 entry 563, which the
// colour engine recognises.
TEST(ProfileFolderColourTest, GammaCurvesAreStoredAsSingleEntry563)
{
    for (const char* file : {"ZRAdobe.icm", "ZRNTSC.icm", "ZRGrayG22.icm"}) {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> p = ReadFile(ProfilePath(file));
        const std::vector<TagEntry> tags = TagTable(p);
        for (const char* trc : {"rTRC", "gTRC", "bTRC", "kTRC"}) {
            const TagEntry* t = FindTag(tags, trc);
            // The grey profile has just kTRC and the RGB ones just the other three; the layout
            // suite checks that the expected tags exist.
            if (!t)
                continue;
            EXPECT_EQ(t->size, 14u) << trc;
            // A curve with a single entry is a pure gamma in 8.8 fixed point, so 563 stands for
            // 563/256, about 2.199.
            EXPECT_EQ(U32(p, t->offset + 8), 1u) << trc;
            EXPECT_EQ(U16(p, t->offset + 12), 563) << trc;
        }
    }
}

TEST(ProfileFolderColourTest, GreyProfileMatchesGamma22)
{
    ProfilePtr ours = Open("ZRGrayG22.icm");
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 563.0 / 256.0);
    ProfilePtr ref(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    // The profile keeps its own copy of the curve, so this one can go before the transforms are
    // made.
    cmsFreeToneCurve(curve);
    ProfilePtr lab(cmsCreateLab4Profile(nullptr));
    ASSERT_TRUE(ours && ref && lab);
    // The two sides are compared in lightness alone; a and b are held against zero directly, so a
    // tint shared by both would still be noticed.
    TransformPtr t1(cmsCreateTransform(ours.get(), TYPE_GRAY_8, lab.get(), TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0));
    TransformPtr t2(cmsCreateTransform(ref.get(), TYPE_GRAY_8, lab.get(), TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0));
    ASSERT_TRUE(t1 && t2);
    for (int v = 0; v < 256; ++v) {
        const uint8_t g = uint8_t(v);
        cmsCIELab l1, l2;
        cmsDoTransform(t1.get(), &g, &l1, 1);
        cmsDoTransform(t2.get(), &g, &l2, 1);
        EXPECT_NEAR(l1.L, l2.L, 0.05) << v;
        EXPECT_NEAR(l1.a, 0.0, 0.05) << v;
        EXPECT_NEAR(l1.b, 0.0, 0.05) << v;
    }
}

// ---------------------------------------------------------------------------
// Table profiles

// The Lab and Lch profiles pass every value through unchanged in both directions.
TEST(ProfileFolderColourTest, LabAndLchProfilesAreIdentities)
{
    for (const char* file : {"ZRLab.icm", "ZrLch2.icm"}) {
        ProfilePtr h = Open(file);
        ASSERT_TRUE(h) << file;
        for (cmsTagSignature tag : {cmsSigAToB0Tag, cmsSigBToA0Tag}) {
            SCOPED_TRACE(std::string(file) + " " + SigText(tag));
            // The pipeline belongs to the profile and must not be freed here. Evaluating it
            // directly tests the stored table without the encoding conversions that a transform
            // would add around it.
            const cmsPipeline* lut = static_cast<const cmsPipeline*>(cmsReadTag(h.get(), tag));
            ASSERT_TRUE(lut);
            // The buffers below hold three values, so a pipeline with more channels must stop the
            // test before it is evaluated.
            ASSERT_EQ(cmsPipelineInputChannels(lut), 3u);
            ASSERT_EQ(cmsPipelineOutputChannels(lut), 3u);
            for (uint16_t v : {0, 1, 4096, 32768, 49151, 65280, 65534, 65535}) {
                // Sends a different value through each channel, so that swapped channels show:
                // 4096 gives 4096, 61439 and 1365. The tolerance of one code allows for rounding
                // in the interpolation.
                const uint16_t in[3] = {v, uint16_t(65535 - v), uint16_t(v / 3)};
                uint16_t out[3];
                cmsPipelineEval16(in, out, lut);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(out[c], in[c], 1) << "value " << v << " channel " << c;
            }
        }
    }
}

// The printer model behaves like a printer: white paper, inks of the right
// hues, darker with more ink.
TEST(ProfileFolderColourTest, CmykForwardTableIsAPlausiblePrinter)
{
    ProfilePtr cmyk = Open("ZrCMYK.icm");
    ProfilePtr lab(cmsCreateLab4Profile(nullptr));
    ASSERT_TRUE(cmyk && lab);
    TransformPtr t(cmsCreateTransform(cmyk.get(), TYPE_CMYK_DBL, lab.get(), TYPE_Lab_DBL,
                                      INTENT_RELATIVE_COLORIMETRIC, 0));
    ASSERT_TRUE(t);
    // Takes ink amounts from 0 to 1 and scales them to the percentages that LittleCMS uses for
    // CMYK in floating point.
    auto toLab = [&](double c, double m, double y, double k) {
        const double in[4] = {c * 100, m * 100, y * 100, k * 100};
        cmsCIELab out;
        cmsDoTransform(t.get(), in, &out, 1);
        return out;
    };
    const cmsCIELab paper = toLab(0, 0, 0, 0);
    // Relative colorimetry maps the paper to the white of the connection space, so bare paper has
    // to come out as L = 100 without a tint.
    EXPECT_NEAR(paper.L, 100.0, 0.2);
    EXPECT_NEAR(paper.a, 0.0, 0.2);
    EXPECT_NEAR(paper.b, 0.0, 0.2);

    const cmsCIELab c = toLab(1, 0, 0, 0), m = toLab(0, 1, 0, 0), y = toLab(0, 0, 1, 0), k = toLab(0, 0, 0, 1);
    // The limits are loose on purpose: they fix the direction of a hue, such as cyan being both
    // greenish and bluish, and not a particular ink.
    EXPECT_LT(c.a, -15);
    EXPECT_LT(c.b, -25);
    EXPECT_GT(m.a, 40);
    EXPECT_GT(y.b, 60);
    EXPECT_GT(y.L, 80);
    EXPECT_LT(k.L, 25);
    EXPECT_NEAR(k.a, 0, 3);
    EXPECT_NEAR(k.b, 0, 3);

    for (int ink = 0; ink < 4; ++ink) {
        // Starts above the largest possible lightness so that the first step passes. From then on
        // each 5 percent more ink must give a strictly darker colour.
        double last = 101.0;
        for (int step = 0; step <= 20; ++step) {
            // The other colour inks stay at 20 percent, which tests the ramp within a mixture. The
            // assignment below replaces the amount of the ink being varied.
            double v[4] = {0.2, 0.2, 0.2, 0.0};
            v[ink] = step / 20.0;
            const double L = toLab(v[0], v[1], v[2], v[3]).L;
            EXPECT_LT(L, last) << "ink " << ink << " step " << step;
            last = L;
        }
    }
}

// Separation and its measurement agree: a colour the printer can make comes
// back within a small colour difference after Lab -> CMYK -> Lab.
TEST(ProfileFolderColourTest, CmykSeparationRoundTrips)
{
    ProfilePtr cmyk = Open("ZrCMYK.icm");
    ProfilePtr lab(cmsCreateLab4Profile(nullptr));
    ASSERT_TRUE(cmyk && lab);
    TransformPtr toLab(cmsCreateTransform(cmyk.get(), TYPE_CMYK_DBL, lab.get(), TYPE_Lab_DBL,
                                          INTENT_RELATIVE_COLORIMETRIC, 0));
    TransformPtr toCmyk(cmsCreateTransform(lab.get(), TYPE_Lab_DBL, cmyk.get(), TYPE_CMYK_DBL,
                                           INTENT_RELATIVE_COLORIMETRIC, 0));
    ASSERT_TRUE(toLab && toCmyk);
    double worst = 0.0, sum = 0.0;
    int count = 0;
    for (int c = 0; c <= 4; ++c)
        for (int m = 0; m <= 4; ++m)
            for (int y = 0; y <= 4; ++y)
                for (int k = 0; k <= 2; ++k) {
                    // A unit of c, m or y is 20 percent ink and a unit of k is 25, counted twice.
                    // Amounts of 4, 4 and 2 without black reach 10 and stay in, at 200 percent
                    // ink; 4, 4 and 4 are skipped.
                    if (c + m + y + 2 * k > 10) // stay clear of the ink limit
                        continue;
                    const double in[4] = {c * 20.0, m * 20.0, y * 20.0, k * 25.0};
                    cmsCIELab l1, l2;
                    double sep[4];
                    // Starting from inks rather than from Lab makes sure that l1 is a colour the
                    // printer can reach. The comparison is between l1 and l2, not between the ink
                    // amounts, because different mixtures can give the same colour.
                    cmsDoTransform(toLab.get(), in, &l1, 1);
                    cmsDoTransform(toCmyk.get(), &l1, sep, 1);
                    cmsDoTransform(toLab.get(), sep, &l2, 1);
                    const double d = DeltaE(l1, l2);
                    worst = std::max(worst, d);
                    sum += d;
                    ++count;
                }
    // The mean catches a general drift that the looser limit on the single worst colour would let
    // through.
    EXPECT_LT(sum / count, 1.0);
    EXPECT_LT(worst, 3.0);
}

// Every separation keeps the ink limit; the paper white gets no ink, light
// greys carry no black and dark greys are mostly black (grey component
// replacement).
TEST(ProfileFolderColourTest, CmykSeparationKeepsInkLimitAndReplacesGrey)
{
    const std::vector<uint8_t> p = ReadFile(ProfilePath("ZrCMYK.icm"));
    const std::vector<TagEntry> tags = TagTable(p);
    const TagEntry* t = FindTag(tags, "B2A0");
    ASSERT_TRUE(t);
    // The offsets below assume three inputs and four outputs, so other channel counts must end the
    // test here.
    ASSERT_EQ(p[t->offset + 8], 3);
    ASSERT_EQ(p[t->offset + 9], 4);
    const uint32_t g = p[t->offset + 10];
    const uint32_t n = U16(p, t->offset + 48), m = U16(p, t->offset + 50);
    // The grid follows the 52-byte header and three input tables of n two-byte entries.
    const size_t clut = t->offset + 52 + size_t(n) * 3 * 2;
    // Proves that grid and output tables lie within the tag before the loop reads them.
    ASSERT_LE(clut + size_t(g) * g * g * 4 * 2 + size_t(m) * 4 * 2, size_t(t->offset) + t->size);
    for (size_t node = 0; node < size_t(g) * g * g; ++node) {
        uint32_t sum = 0;
        for (int c = 0; c < 4; ++c)
            sum += U16(p, clut + (node * 4 + c) * 2);
        // The limit is 300 percent, 196605 in 16-bit codes, plus one code of rounding for each of
        // the four inks. Reading the grid itself covers every node, which sampling through a
        // transform could miss.
        ASSERT_LE(sum, 3u * 65535u + 4u) << "node " << node;
    }

    ProfilePtr cmyk = Open("ZrCMYK.icm");
    ProfilePtr lab(cmsCreateLab4Profile(nullptr));
    TransformPtr toCmyk(cmsCreateTransform(lab.get(), TYPE_Lab_DBL, cmyk.get(), TYPE_CMYK_DBL,
                                           INTENT_RELATIVE_COLORIMETRIC, 0));
    ASSERT_TRUE(toCmyk);
    // Separates a neutral colour of the given lightness and returns the four inks in percent,
    // black last.
    auto sep = [&](double L) {
        const cmsCIELab in = {L, 0, 0};
        std::vector<double> out(4);
        cmsDoTransform(toCmyk.get(), &in, out.data(), 1);
        return out;
    };
    for (double v : sep(100))
        EXPECT_LT(v, 0.5) << "paper white gets ink";
    EXPECT_LT(sep(90)[3], 1.0);
    const std::vector<double> dark = sep(25);
    EXPECT_GT(dark[3], 60.0);
    // Black has to exceed at least the smallest of the three colour inks, since that smallest
    // amount is the grey part that black can replace.
    EXPECT_GT(dark[3], *std::min_element(dark.begin(), dark.begin() + 3));
}

// ---------------------------------------------------------------------------
// Camera base profiles, in the layout the camera profile builder patches

TEST(ProfileFolderCameraTest, BaseProfilesHaveTheBuilderLayout)
{
    for (const char* file : {"ZRRBase_QRW.icm", "ZRR7_QRW.icm"}) {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> p = ReadFile(ProfilePath(file));
        const std::vector<TagEntry> tags = TagTable(p);
        // The references below index five entries, so this has to hold first.
        ASSERT_EQ(tags.size(), 5u);
        ASSERT_GE(p.size(), 192u);
        const TagEntry &desc = tags[0], &cprt = tags[1], &wtpt = tags[2], &a2b0 = tags[3], &b2a0 = tags[4];
        EXPECT_EQ(desc.sig, "desc");
        EXPECT_EQ(cprt.sig, "cprt");
        EXPECT_EQ(wtpt.sig, "wtpt");
        EXPECT_EQ(a2b0.sig, "A2B0");
        EXPECT_EQ(b2a0.sig, "B2A0");
        // Texts right after the table, then 'wtpt', 'A2B0' and 'B2A0' in order.
        EXPECT_EQ(desc.offset, 192u);
        // The sections follow one another with padding to four bytes only, so each offset is
        // derived from the section before it. An extra gap or a changed order fails here.
        EXPECT_EQ(cprt.offset, 192u + Round4(desc.size));
        EXPECT_EQ(wtpt.offset, cprt.offset + Round4(cprt.size));
        EXPECT_EQ(a2b0.offset, Round4(wtpt.offset + wtpt.size));
        EXPECT_EQ(b2a0.offset, Round4(a2b0.offset + a2b0.size));
        EXPECT_EQ(p.size(), Round4(b2a0.offset + b2a0.size));
        // What the builder copies from 'wtpt' on.
        EXPECT_EQ(p.size() - wtpt.offset, 221528u);

        // 'A2B0': 16-bit table, 3 -> 3, 32 grid points, 4096-entry input
        // tables, so that the colour grid starts 24628 bytes into the tag.
        ASSERT_EQ(SigText(U32(p, a2b0.offset)), "mft2");
        EXPECT_EQ(p[a2b0.offset + 8], 3);
        EXPECT_EQ(p[a2b0.offset + 9], 3);
        EXPECT_EQ(p[a2b0.offset + 10], 32);
        EXPECT_EQ(U16(p, a2b0.offset + 48), 4096);
        const uint32_t m = U16(p, a2b0.offset + 50);
        // The three terms are the header with its input tables, the grid of 32 x 32 x 32 nodes
        // with three 2-byte values, and three output tables of m entries.
        EXPECT_EQ(a2b0.size, 24628u + 32768u * 3u * 2u + m * 3u * 2u);
        // Grid node (0, 0, 0) is black: L = 0, a = b = 0.
        EXPECT_EQ(U16(p, a2b0.offset + 24628), 0);
        // In this 16-bit Lab encoding a and b are offset, and 32768 is their zero.
        EXPECT_EQ(U16(p, a2b0.offset + 24630), 32768);
        EXPECT_EQ(U16(p, a2b0.offset + 24632), 32768);
    }
}

TEST(ProfileFolderCameraTest, StoredProfileHasTheSizeTheBuilderReports)
{
    const std::vector<uint8_t> p = ReadFile(ProfilePath("ZRR7_QRW.icm"));
    const std::vector<TagEntry> tags = TagTable(p);
    ASSERT_EQ(tags.size(), 5u);
    EXPECT_EQ(p.size(), 221848u);
    // The builder's size rule for its own texts gives the stored file's size.
    EXPECT_EQ(221720u + Round4(tags[0].size) + Round4(tags[1].size), p.size());
    const uint32_t n = U32(p, tags[0].offset + 8);
    ASSERT_LE(tags[0].offset + 12 + n, p.size());
    // The string ends at the first zero byte, so the terminator counted in n is not part of the
    // comparison.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p[tags[0].offset + 12])), "Zerin R7 for QRW");
}

// The camera renderings are neutral on the grey axis and run from black to
// white.
TEST(ProfileFolderCameraTest, CameraProfilesRenderGreyNeutral)
{
    ProfilePtr lab(cmsCreateLab4Profile(nullptr));
    for (const char* file : {"ZRRBase_QRW.icm", "ZRR7_QRW.icm"}) {
        SCOPED_TRACE(file);
        ProfilePtr cam = Open(file);
        ASSERT_TRUE(cam);
        TransformPtr t(cmsCreateTransform(cam.get(), TYPE_RGB_16, lab.get(), TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0));
        ASSERT_TRUE(t);
        double last = -1.0;
        for (int v = 0; v <= 64; ++v) {
            // The 65 levels run from 0 to 65536, with the last clamped to 65535.
            const uint16_t level = uint16_t(std::min(65535, v * 1024));
            const uint16_t rgb[3] = {level, level, level};
            cmsCIELab out;
            cmsDoTransform(t.get(), rgb, &out, 1);
            EXPECT_NEAR(out.a, 0.0, 0.5) << v;
            EXPECT_NEAR(out.b, 0.0, 0.5) << v;
            // Equal neighbours are allowed, so the curve may be flat in places but must not fall.
            EXPECT_GE(out.L, last) << v;
            last = out.L;
        }
        // After the loop this is the lightness of full white.
        EXPECT_GT(last, 99.0);
        // A saturated camera red renders red.
        const uint16_t red[3] = {50000, 8000, 8000};
        cmsCIELab out;
        cmsDoTransform(t.get(), red, &out, 1);
        EXPECT_GT(out.a, 30.0);
    }
}

// ---------------------------------------------------------------------------
// The library's colour engine

// Converts one block through the engine; returns its result code.
int EngineConvert(const std::string& src, const std::string& dst, long inBits, long outBits, long intent,
                  const void* in, void* out, long pixels)
{
    CZrcmEngine* engine = nullptr;
    // The -1 for an engine that could not be created makes callers that expect 0 fail as they do
    // for the engine's own codes.
    if (ZrcmCreate(&engine) != 0 || !engine)
        return -1;
    // The calls are chained: the first nonzero code skips the rest and becomes the result.
    int r = ZrcmSetSourceProfile(engine, ProfilePath(src).c_str());
    if (r == 0)
        r = ZrcmSetDestinationProfile(engine, ProfilePath(dst).c_str());
    if (r == 0)
        r = ZrcmSetInputBits(engine, inBits);
    if (r == 0)
        r = ZrcmSetOutputBits(engine, outBits);
    if (r == 0)
        r = ZrcmSetRenderingIntent(engine, intent);
    if (r == 0)
        r = ZrcmSetProofFlag(engine, 0);
    if (r == 0)
        r = ZrcmProcess(engine, pixels, 1, in, out, 0, 0);
    // Reached after failed steps too, so a created engine is destroyed on each path.
    ZrcmDestroy(engine);
    return r;
}

// Every profile serves the engine as source and as destination.
TEST(ProfileFolderEngineTest, EngineBuildsTransformsWithEveryProfile)
{
    // Four entries are enough for CMYK as well as for the three-channel spaces, so one buffer
    // serves each pairing. The test looks at result codes alone, not at the converted values.
    uint16_t in[4] = {1000, 20000, 40000, 60000};
    uint16_t out[4];
    for (const ProfileSpec& spec : Specs()) {
        SCOPED_TRACE(spec.file);
        EXPECT_EQ(EngineConvert(spec.file, "ZRLab.icm", 16, 16, 0, in, out, 1), 0);
        EXPECT_EQ(EngineConvert("ZRLab.icm", spec.file, 16, 16, 0, in, out, 1), 0);
        EXPECT_EQ(EngineConvert(spec.file, "ZRsRGB.icm", 16, 16, 1, in, out, 1), 0);
    }
    // The printer profile has tables for every intent the engine names.
    for (long intent = 0; intent <= 3; ++intent) {
        EXPECT_EQ(EngineConvert("ZRsRGB.icm", "ZrCMYK.icm", 16, 16, intent, in, out, 1), 0) << intent;
        EXPECT_EQ(EngineConvert("ZrCMYK.icm", "ZRsRGB.icm", 16, 16, intent, in, out, 1), 0) << intent;
    }
}

// sRGB to the Adobe-compatible space through the engine agrees with LittleCMS
// within a code at 8 bits. The reference space has the published primaries
// and the curve the engine gives the stored gamma 563 (a power of 2.22 with a
// linear foot), which differs from a pure 2.2 power in the deep shadows.
TEST(ProfileFolderEngineTest, EngineSrgbToAdobeAgreesWithLittleCms)
{
    std::vector<cmsUInt16Number> table(4096);
    for (size_t i = 0; i < table.size(); ++i) {
        const double u = double(i) / 4095.0;
        // The two branches meet near y = 0.00335 at the threshold, and the constants of the upper
        // one add up to 1, so the curve has no step and ends at full scale.
        const double y = u >= 0.053675662 ? std::pow(u, 2.22) * 0.9981564102468 + 0.0018435897532 : u * 0.0625;
        table[i] = cmsUInt16Number(std::floor(y * 65535.0 + 0.5));
    }
    ProfilePtr refAdobe = ReferenceRgb({0.3127, 0.3290, 1.0}, {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}},
                                       cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(table.size()), table.data()));
    ProfilePtr refSrgb(cmsCreate_sRGBProfile());
    ASSERT_TRUE(refAdobe && refSrgb);

    std::vector<uint8_t> in;
    // The lattice has 86 x 52 x 52 colours, finer in red than in the other two channels.
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5)
                in.insert(in.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
    const long n = long(in.size() / 3);
    for (long intent : {0L, 1L}) {
        SCOPED_TRACE(intent);
        std::vector<uint8_t> ours(in.size()), ref(in.size());
        ASSERT_EQ(EngineConvert("ZRsRGB.icm", "ZRAdobe.icm", 8, 8, intent, in.data(), ours.data(), n), 0);
        TransformPtr t(cmsCreateTransform(refSrgb.get(), TYPE_RGB_8, refAdobe.get(), TYPE_RGB_8,
                                          cmsUInt32Number(intent), cmsFLAGS_NOOPTIMIZE));
        ASSERT_TRUE(t);
        cmsDoTransform(t.get(), in.data(), ref.data(), cmsUInt32Number(n));
        int worst = 0;
        for (size_t i = 0; i < in.size(); ++i)
            worst = std::max(worst, std::abs(int(ours[i]) - int(ref[i])));
        EXPECT_LE(worst, 1);
    }

    // 16 bits: within a colour difference (CIE 1976) of 0.3, judged in the
    // reference Adobe-compatible space.
    std::vector<uint16_t> in16;
    for (int r = 0; r <= 16; ++r)
        for (int g = 0; g <= 16; ++g)
            for (int b = 0; b <= 16; ++b)
                in16.insert(in16.end(), {uint16_t(std::min(65535, r * 4096)), uint16_t(std::min(65535, g * 4096)),
                                         uint16_t(std::min(65535, b * 4096))});
    // Steps of 257 are the 8-bit greys widened to 16 bits, from 0 to exactly 65535.
    for (int v = 0; v < 65536; v += 257)
        in16.insert(in16.end(), {uint16_t(v), uint16_t(v), uint16_t(v)});
    const long n16 = long(in16.size() / 3);
    ProfilePtr lab(cmsCreateLab4Profile(nullptr));
    // Both results go through this same transform, so what remains in Lab is the difference
    // between the engine and LittleCMS.
    TransformPtr toLab(cmsCreateTransform(refAdobe.get(), TYPE_RGB_16, lab.get(), TYPE_Lab_DBL,
                                          INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE));
    ASSERT_TRUE(toLab);
    for (long intent : {0L, 1L}) {
        SCOPED_TRACE(intent);
        std::vector<uint16_t> ours(in16.size()), ref(in16.size());
        ASSERT_EQ(EngineConvert("ZRsRGB.icm", "ZRAdobe.icm", 16, 16, intent, in16.data(), ours.data(), n16), 0);
        TransformPtr t(cmsCreateTransform(refSrgb.get(), TYPE_RGB_16, refAdobe.get(), TYPE_RGB_16,
                                          cmsUInt32Number(intent), cmsFLAGS_NOOPTIMIZE));
        ASSERT_TRUE(t);
        cmsDoTransform(t.get(), in16.data(), ref.data(), cmsUInt32Number(n16));
        std::vector<cmsCIELab> labOurs(n16), labRef(n16);
        cmsDoTransform(toLab.get(), ours.data(), labOurs.data(), cmsUInt32Number(n16));
        cmsDoTransform(toLab.get(), ref.data(), labRef.data(), cmsUInt32Number(n16));
        double worst = 0.0;
        for (long i = 0; i < n16; ++i)
            worst = std::max(worst, cmsDeltaE(&labOurs[i], &labRef[i]));
        EXPECT_LE(worst, 0.3);
    }
}

// The Lch profile as the engine reads it: sRGB colours arrive as lightness,
// chroma and hue on the engine's 16-bit Lch scale.
TEST(ProfileFolderEngineTest, EngineReadsLchProfile)
{
    ProfilePtr refSrgb(cmsCreate_sRGBProfile());
    ProfilePtr lab(cmsCreateLab4Profile(nullptr));
    TransformPtr t(cmsCreateTransform(refSrgb.get(), TYPE_RGB_16, lab.get(), TYPE_Lab_DBL,
                                      INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE));
    ASSERT_TRUE(t);
    const uint16_t colours[][3] = {{65535, 0, 0},         {0, 65535, 0},     {0, 0, 65535}, {65535, 65535, 0},
                                   {20000, 40000, 60000}, {50000, 30000, 10000}, {65535, 65535, 65535}};
    for (const auto& rgb : colours) {
        SCOPED_TRACE(std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]));
        uint16_t lch[3];
        ASSERT_EQ(EngineConvert("ZRsRGB.icm", "ZrLch2.icm", 16, 16, 1, rgb, lch, 1), 0);
        cmsCIELab ref;
        cmsDoTransform(t.get(), rgb, &ref, 1);
        const double chroma = std::hypot(ref.a, ref.b);
        // On the engine's scale L = 100 is 65280, chroma counts in steps of 1/256, and the full
        // 16-bit range of hue is one turn, so 16384 is 90 degrees.
        EXPECT_NEAR(lch[0] / 652.8, ref.L, 0.5);
        EXPECT_NEAR(lch[1] / 256.0, chroma, 1.0);
        // Near grey the hue angle is mostly noise, so colours such as the white in the list are
        // compared in lightness and chroma only.
        if (chroma > 5.0) {
            double hue = std::atan2(ref.b, ref.a) * 180.0 / std::acos(-1.0);
            if (hue < 0)
                hue += 360.0;
            double diff = std::fabs(lch[2] * 360.0 / 65536.0 - hue);
            // Hue wraps around: 359.5 against 0.3 differs by 359.2, which becomes 0.8.
            diff = std::min(diff, 360.0 - diff);
            EXPECT_LT(diff, 1.0);
        }
    }
}

} // namespace
