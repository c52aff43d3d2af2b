// What a session reads from the development-settings record a file carries
// under key 0x80E01: orientation, the exposure and white-balance parts, the
// size settings with their lock and crop, and the requested decode size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "develop/CZrExposureAdjustment.h"
#include "develop/CZrImageProcSet.h"
#include "develop/CZrRect.h"
#include "develop/CZrSizeRes.h"
#include "develop/CZrWBAdjustment.h"
#include "develop/ZrDoubleRect.h"
#include "filelib/core/CZrImageInfo.h"
#include "filelib/CZrflCommandTable.h"
#include "filelib/CZrflLibrary.h"
#include "filelib/CZrflSession.h"
#include "filelib/SessionProfileFolder.h"
#include "filelib/core/ZrInfoTypes.h"
#include "plavex/PlavexError.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/StartBlock.h"
#include "support/filelib/TempFolder.h"
#include "support/raw/RawFileBuilder.h"
#include "support/tiff/TiffBuilder.h"
#include "zrwin/zrabi.h"
#include "plavex/PlavexColorSpace.h"

// Gives a session over a bare store the colour-space code a head image
// would have given it at open.
struct ZrflSessionTestAccess {
  static void SetColourSpace(CZrflSession* s, uint32_t code) { s->m_colourSpace = code; }
};

namespace {

const ZrInfoKey kSettingsKey = 0x80E01;
const double kDefaultScale = 0.7492354740061162;

// The parts a development-settings record is written from.
struct Parts {
  Parts(uint32_t width, uint32_t height, const CZrRect* crop = nullptr)
      : geometry(width, height, crop, 300.0) {}
  CZrSizeRes geometry;
  CZrExposureAdjustment exposure;
  CZrWBAdjustment wb;
  bool withExposure = true;
  bool withWhiteBalance = true;
  uint8_t flip = 0;
  int16_t rotation = 0;

  std::vector<uint8_t> Record() {
    CZrImageProcSet set;
    set.m_geometry = &geometry;
    if (withExposure) {
      set.m_exposure = &exposure;
      set.m_exposureFlag = 1;
    }
    if (withWhiteBalance) {
      set.m_whiteBalance = &wb;
      set.m_whiteBalanceFlag = 1;
    }
    set.m_flip = flip;
    set.m_rotation = rotation;
    std::vector<uint8_t> out;
    IPlavexError* err = set.Save(&out);
    EXPECT_EQ(err, nullptr);
    if (err) err->Release();
    return out;
  }
};

// Rewrites the stored version of the size part inside a container record,
// as an older writer would have stored it (versions 3 and 4 carry no option
// byte; the reader then stops before it).
void SetSizeVersion(std::vector<uint8_t>* record, uint16_t version) {
  const uint8_t* id = CZrSizeRes::StateId();
  auto at = std::search(record->begin(), record->end(), id, id + 16);
  ASSERT_NE(at, record->end());
  size_t pos = static_cast<size_t>(at - record->begin()) + 16;
  (*record)[pos] = static_cast<uint8_t>(version);
  (*record)[pos + 1] = static_cast<uint8_t>(version >> 8);
}

// A session over a store that holds the image size and, once loaded, a
// development-settings record, the way a file's maker note leaves them.
class StoreSession {
 public:
  StoreSession(int32_t width = 1000, int32_t height = 750) {
    CZrImageInfo* s = nullptr;
    IPlavexError* err = CZrImageInfo::Create(&s);
    EXPECT_EQ(err, nullptr);
    if (err) err->Release();
    store = s;
    session.AttachStore(store);
    SetInt(kZrKeyWidth, width);
    SetInt(kZrKeyHeight, height);
  }
  void SetInt(ZrInfoKey key, int32_t v) {
    EXPECT_EQ(store->DeclareKey(key), nullptr);
    EXPECT_EQ(store->SetValue(key, kZrTypeInts, 4, &v, 0), nullptr);
  }
  int Load(const std::vector<uint8_t>& record) {
    EXPECT_EQ(store->DeclareKey(kSettingsKey), nullptr);
    EXPECT_EQ(store->SetValue(kSettingsKey, kZrTypeBytes, static_cast<uint32_t>(record.size()), record.data(), 0),
              nullptr);
    return session.LoadDevelopmentSettings(nullptr);
  }
  std::pair<int32_t, int32_t> Requested() const {
    std::pair<int32_t, int32_t> r;
    session.GetRequestedDecodeSize(&r.first, &r.second);
    return r;
  }
  int SetScale(uint32_t scale) {
    uint32_t record[5] = {20, 1, 4, scale, 1};
    uint32_t block[4] = {16, 1, 1, ZrPtrToWord(record)};
    return session.SetSettings(block, nullptr);
  }

  CZrflSession session;
  CZrImageInfo* store = nullptr;  // owned by the session
};

class DevelopmentSettings : public ::testing::Test, public StoreSession {};

using Size = std::pair<int32_t, int32_t>;

}  // namespace

TEST_F(DevelopmentSettings, NoRecordLeavesTheSessionWithoutSettings) {
  ASSERT_EQ(session.LoadDevelopmentSettings(nullptr), 0);
  EXPECT_FALSE(session.HasDevelopmentSettings());
  EXPECT_EQ(Requested(), Size(0, 0));
  // The size settings describe the native image all the same.
  ASSERT_NE(session.GetSizeSettings(), nullptr);
  EXPECT_EQ(session.GetSizeSettings()->GetOutputWidth(), 1000.0);
  EXPECT_EQ(session.GetSizeSettings()->GetOutputHeight(), 750.0);
}

TEST_F(DevelopmentSettings, PartsOrientationAndUncroppedNativeSize) {
  Parts parts(1000, 750);
  parts.exposure.m_colourMode = 3;
  parts.wb.m_mode = 1;
  parts.wb.m_red = 1.5;
  parts.wb.m_blue = 0.75;
  parts.flip = 1;
  parts.rotation = 180;
  ASSERT_EQ(Load(parts.Record()), 0);
  EXPECT_TRUE(session.HasDevelopmentSettings());
  EXPECT_TRUE(session.GetFlipState());
  EXPECT_EQ(session.GetRotationState(), 180);
  EXPECT_TRUE(session.HasExposurePart());
  EXPECT_EQ(session.GetExposureSettings()->m_colourMode, 3u);
  EXPECT_TRUE(session.HasWhiteBalancePart());
  EXPECT_EQ(session.GetWhiteBalanceSettings()->m_mode, 1u);
  EXPECT_EQ(session.GetWhiteBalanceSettings()->m_red, 1.5);
  EXPECT_EQ(session.GetWhiteBalanceSettings()->m_blue, 0.75);
  EXPECT_FALSE(session.GetCropFlag());
  EXPECT_FALSE(session.GetLockFlag());
  // Output at the native size needs no requested size.
  EXPECT_EQ(Requested(), Size(0, 0));
  // A second load keeps what the first one read.
  ASSERT_EQ(session.LoadDevelopmentSettings(nullptr), 0);
  EXPECT_EQ(session.GetRotationState(), 180);
}

TEST_F(DevelopmentSettings, MissingPartsAreReportedAbsent) {
  Parts parts(1000, 750);
  parts.withExposure = false;
  parts.withWhiteBalance = false;
  ASSERT_EQ(Load(parts.Record()), 0);
  EXPECT_TRUE(session.HasDevelopmentSettings());
  EXPECT_FALSE(session.HasExposurePart());
  EXPECT_FALSE(session.HasWhiteBalancePart());
}

TEST_F(DevelopmentSettings, CropScaleAndRequestedSize) {
  const CZrRect crop(50, 100, 450, 600);  // top, left, bottom, right: 500 x 400
  struct Case {
    const char* what;
    bool cropped;
    double scale;
    Size requested;
  } cases[] = {
      {"uncropped, full scale", false, 1.0, {0, 0}},
      {"uncropped, half scale", false, 0.5, {500, 375}},
      {"cropped, full scale", true, 1.0, {0, 0}},
      {"cropped, half scale", true, 0.5, {250, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreSession f;
    Parts parts(1000, 750, c.cropped ? &crop : nullptr);
    ASSERT_EQ(parts.geometry.SetScale(c.scale), 0);
    ASSERT_EQ(f.Load(parts.Record()), 0);
    EXPECT_EQ(f.session.GetCropFlag(), c.cropped);
    EXPECT_EQ(f.session.GetSizeSettings()->GetOutputScale(), c.scale);
    EXPECT_EQ(f.Requested(), c.requested);
  }
}

TEST_F(DevelopmentSettings, DecodeScaleOfACroppedImageKeepsTheCropSize) {
  const CZrRect crop(50, 100, 450, 600);  // 500 x 400
  Parts parts(1000, 750, &crop);
  ASSERT_EQ(Load(parts.Record()), 0);
  ASSERT_TRUE(session.GetCropFlag());
  ASSERT_EQ(Requested(), Size(0, 0));
  // Decoding smaller keeps the output at the cropped size, not the native one.
  ASSERT_EQ(SetScale(2), 0);
  EXPECT_EQ(Requested(), Size(500, 400));
  // Back at scale 1 the request equal to that size is dropped again.
  ASSERT_EQ(SetScale(1), 0);
  EXPECT_EQ(Requested(), Size(0, 0));
}

TEST_F(DevelopmentSettings, RotatedSettingsComeBackInTheStoredImageFrame) {
  // A crop of the top-left 300 x 200 pixels, saved while the image was
  // shown turned by 90 degrees.
  const CZrRect crop(0, 0, 200, 300);
  Parts parts(1000, 750, &crop);
  parts.geometry.RotateClockwise();
  parts.rotation = 90;
  ASSERT_EQ(Load(parts.Record()), 0);
  EXPECT_EQ(session.GetRotationState(), 90);
  const CZrSizeRes* geometry = session.GetSizeSettings();
  EXPECT_EQ(geometry->GetRotation(), 0);
  EXPECT_EQ(geometry->GetImageWidth(), 2000.0);
  EXPECT_EQ(geometry->GetImageHeight(), 1500.0);
  ZrDoubleRect r;
  geometry->GetCropRect(&r);
  EXPECT_EQ(r.left, 0.0);
  EXPECT_EQ(r.top, 0.0);
  EXPECT_EQ(r.right, 600.0);
  EXPECT_EQ(r.bottom, 400.0);
  EXPECT_TRUE(session.GetCropFlag());
  // Decoding at half size keeps the output at the crop's size.
  ASSERT_EQ(SetScale(2), 0);
  EXPECT_EQ(Requested(), Size(300, 200));
}

TEST_F(DevelopmentSettings, LockFollowsTheOptionByteAtFullScale) {
  struct Case {
    const char* what;
    uint8_t option;
    double scale;
    uint16_t version;
    bool lock;
  } cases[] = {
      {"option byte at full scale", 1, 1.0, 5, true},
      {"no option byte", 0, 1.0, 5, false},
      {"option byte at another scale", 1, 0.5, 5, false},
      // Older size settings have no option byte; unrotated they never lock.
      {"version 3", 1, 1.0, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreSession f;
    Parts parts(1000, 750);
    parts.geometry.m_option = c.option;
    ASSERT_EQ(parts.geometry.SetScale(c.scale), 0);
    std::vector<uint8_t> record = parts.Record();
    if (c.version != 5) SetSizeVersion(&record, c.version);
    ASSERT_EQ(f.Load(record), 0);
    EXPECT_EQ(f.session.GetSizeSettings()->GetReadVersion(), c.version);
    EXPECT_EQ(f.session.GetLockFlag(), c.lock);
  }
}

TEST_F(DevelopmentSettings, ForeignRecordCountsAsSettingsWithNativeGeometry) {
  // Bytes that are no settings record: the session knows the file carries
  // settings but keeps the geometry of the native image.
  std::vector<uint8_t> junk(40, 0xA5);
  ASSERT_EQ(Load(junk), 0);
  EXPECT_TRUE(session.HasDevelopmentSettings());
  EXPECT_FALSE(session.HasExposurePart());
  EXPECT_FALSE(session.GetCropFlag());
  EXPECT_FALSE(session.GetLockFlag());
  EXPECT_EQ(Requested(), Size(0, 0));
}

TEST(DevelopmentSettingsSize, OutputBeyondAWordIsClamped) {
  // An enlarging scale on a very wide image asks for more pixels than a
  // 32-bit size holds.
  StoreSession f(1500000000, 2);
  Parts parts(1500000000, 2);
  ASSERT_EQ(parts.geometry.SetScale(2.0), 0);
  ASSERT_EQ(f.Load(parts.Record()), 0);
  EXPECT_EQ(f.Requested(), Size(2147483647, 4));
}

TEST_F(DevelopmentSettings, ComposeOrientationFromSessionStateOrFile) {
  Parts parts(1000, 750);
  parts.rotation = 90;
  ASSERT_EQ(Load(parts.Record()), 0);
  int32_t angle = -1;
  bool flip = true;
  // Code 6 turns by 270 degrees: on the settings' 90 degrees that gives 0.
  ASSERT_EQ(session.ComposeOrientation(nullptr, 6, &angle, &flip, true), 0);
  EXPECT_EQ(angle, 0);
  EXPECT_FALSE(flip);
  // From the file's own orientation (none here) the code stands alone.
  ASSERT_EQ(session.ComposeOrientation(nullptr, 6, &angle, &flip, false), 0);
  EXPECT_EQ(angle, 270);
  EXPECT_FALSE(flip);
  // Code 2 mirrors: mirrored relative to 90 degrees the angle becomes -90.
  ASSERT_EQ(session.ComposeOrientation(nullptr, 2, &angle, &flip, true), 0);
  EXPECT_EQ(angle, 270);
  EXPECT_TRUE(flip);
  EXPECT_EQ(session.ComposeOrientation(nullptr, 2, nullptr, &flip, true), 4);
}

namespace {

// Files opened through the library: a camera body's raw TIFF (mosaic main
// image in a sub-directory) with the settings record in its maker note.
class SettingsFiles : public ::testing::Test {
 protected:
  SettingsFiles() : tmpEnv("TMPDIR", tmp.Path().c_str()) {}
  void SetUp() override {
    zrtest::StartBlock start(zrtest::StartBlock::kVersion, 64u << 20);
    ASSERT_EQ(CZrflCommandTable::Dispatch(lib, 1, start.Data()), 0);
  }
  ~SettingsFiles() override {
    while (lib.IsStarted()) lib.Stop();
  }

  static void Strip(tifftest::TiffBuilder& b, int d, int w, int h, uint16_t compression = 1) {
    int blob = b.AddBlob(std::vector<uint8_t>(static_cast<size_t>(w) * h, 0x40));
    b.Long(d, 256, {static_cast<uint32_t>(w)});
    b.Long(d, 257, {static_cast<uint32_t>(h)});
    b.Short(d, 258, {8});
    b.Short(d, 259, {compression});
    b.Short(d, 262, {1});
    b.BlobPointers(d, 273, {blob});
    b.Long(d, 278, {static_cast<uint32_t>(h)});
    b.Long(d, 279, {static_cast<uint32_t>(w) * h});
  }
  static std::vector<uint8_t> MakerNote(const std::vector<uint8_t>* settings, bool raw) {
    tifftest::TiffBuilder note;
    int nd = note.AddIfd();
    if (raw) {
      note.Short(nd, 0x93, {4});
      std::vector<uint8_t> rec;
      for (uint16_t v : {0, 0, 0, 0, 2, 10, 20, 32}) {
        rec.push_back(static_cast<uint8_t>(v));
        rec.push_back(static_cast<uint8_t>(v >> 8));
      }
      const std::vector<uint8_t> table = rawtest::ScrambledTableSpec(rawtest::RawTable::Default());
      rec.insert(rec.end(), table.begin(), table.end());
      rec.resize(1178, 0);
      note.Bytes(nd, 0x96, tifftest::kUndefined, rec);
    }
    if (settings) note.Bytes(nd, 0xE01, tifftest::kUndefined, *settings);
    return tifftest::MakerNoteWithHeader(note);
  }
  // A raw file of the camera whose mosaic is delivered at a default scale,
  // its own 12-bit raw data: 64 x 40 sensor pixels; the first directory's
  // image has the given compression.
  std::vector<uint8_t> RawFile(const std::vector<uint8_t>* settings, uint16_t compression = 1) {
    tifftest::TiffBuilder b;
    int ifd0 = b.AddIfd();
    int exif = b.AddIfd();
    int sub = b.AddIfd();
    Strip(b, ifd0, 8, 6, compression);
    b.Ascii(ifd0, 271, "ZERIN");
    b.Ascii(ifd0, 272, "ZERIN R7Q");
    b.IfdPointer(ifd0, 34665, exif);
    b.IfdPointers(ifd0, 330, {sub});
    b.Bytes(exif, 37500, tifftest::kUndefined, MakerNote(settings, true));
    int raw = b.AddBlob(std::vector<uint8_t>(64 * 2 * 40, 0x11));
    b.Long(sub, 256, {64});
    b.Long(sub, 257, {40});
    b.Short(sub, 258, {12});
    b.Short(sub, 259, {34713});
    b.Short(sub, 262, {32803});
    b.Short(sub, 277, {1});
    b.BlobPointers(sub, 273, {raw});
    b.Long(sub, 279, {64 * 2 * 40});
    b.Bytes(sub, 33422, tifftest::kByte, {0, 1, 1, 2});
    return b.Build();
  }
  // A grey TIFF whose first directory declares the given compression.
  std::vector<uint8_t> TiffFile(uint16_t compression) {
    tifftest::TiffBuilder b;
    Strip(b, b.AddIfd(), 8, 6, compression);
    return b.Build();
  }
  CZrflSession* Open(const std::vector<uint8_t>& file) {
    files.push_back(file);
    std::vector<uint8_t>& bytes = files.back();
    uint32_t block[5] = {20, 0, 4, ZrPtrToWord(bytes.data()), static_cast<uint32_t>(bytes.size())};
    int r = CZrflCommandTable::Dispatch(lib, 3, block);
    EXPECT_EQ(r, 0);
    if (r != 0) return nullptr;
    handle = block[1];
    return lib.GetSessions().Find(static_cast<int32_t>(block[1]));
  }
  uint32_t FileKind() {
    uint32_t block[3] = {12, handle, 0};
    EXPECT_EQ(CZrflCommandTable::Dispatch(lib, 5, block), 0);
    return block[2];
  }

  zrtest::TempFolder tmp;
  zrtest::ScopedEnv tmpEnv;
  zrtest::SessionProfileFolder profiles;
  CZrflLibrary lib;
  std::vector<std::vector<uint8_t>> files;
  uint32_t handle = 0;
};

}  // namespace

// Command 5 answers the TIFF code for every compression the front end names
// (uncompressed, Deflate, JPEG, PackBits strips), and the raw code for a raw
// file carrying development settings whatever its first image's compression.
TEST_F(SettingsFiles, FileKindOfEveryTiffCompression) {
  Parts parts(52, 28);
  const std::vector<uint8_t> record = parts.Record();
  for (uint16_t compression : {1, 8, 7, 32773}) {
    SCOPED_TRACE(testing::Message() << "compression " << compression);
    ASSERT_NE(Open(TiffFile(compression)), nullptr);
    EXPECT_EQ(FileKind(), 1u);
    CZrflSession* raw = Open(RawFile(&record, compression));
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(raw->HasDevelopmentSettings());
    EXPECT_EQ(FileKind(), 0x100000u);
  }
}

TEST_F(SettingsFiles, RawFileCarriesItsSettingsInTheMakerNote) {
  Parts parts(52, 28);
  parts.rotation = 270;
  parts.flip = 1;
  std::vector<uint8_t> record = parts.Record();
  CZrflSession* s = Open(RawFile(&record));
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->HasDevelopmentSettings());
  EXPECT_EQ(s->GetRotationState(), 270);
  EXPECT_TRUE(s->GetFlipState());
  EXPECT_EQ(FileKind(), 0x100000u);
  // Developed files are delivered through the development pipeline: the
  // buffer it needs is that of the image command 17 describes.
  uint32_t info[10] = {40, handle};
  ASSERT_EQ(s->PrepareOutputImage(lib.GetManager(), info), 0);
  uint32_t block[11] = {44, handle};
  EXPECT_EQ(s->DecodeImage(lib.GetManager(), block, false), 0);
  EXPECT_EQ(block[7], info[3] * info[4] * info[5] * 3);
}

namespace {

// A session over the store of the camera whose mosaic is delivered at its
// default scale: 1000 x 750 sensor pixels, 988 x 738 delivered.
class DefaultScaleCamera : public ::testing::Test, public StoreSession {
 protected:
  void SetUp() override {
    const char model[] = "ZERIN R7Q";
    ASSERT_EQ(store->DeclareKey(kZrKeyModel), nullptr);
    ASSERT_EQ(store->SetValue(kZrKeyModel, kZrTypeText, sizeof model, model, 0), nullptr);
    ZrflSessionTestAccess::SetColourSpace(&session, plavex::kCsBodyMosaic1);
    ASSERT_EQ(session.GetCameraModelCode(), 259u);
    int32_t w = 0, h = 0;
    ASSERT_EQ(session.GetNativeSize(&w, &h), 0);
    ASSERT_EQ(Size(w, h), Size(988, 738));
  }
};

}  // namespace

TEST_F(DefaultScaleCamera, WithoutSettings) {
  ASSERT_EQ(session.LoadDevelopmentSettings(nullptr), 0);
  EXPECT_FALSE(session.HasDevelopmentSettings());
  EXPECT_EQ(session.GetSizeSettings()->GetScale(), kDefaultScale);
  EXPECT_EQ(Requested(), Size(3008, 1960));
}

TEST_F(DefaultScaleCamera, LockedSettingsTakeTheDefaultScale) {
  Parts parts(988, 738);
  parts.geometry.m_option = 1;
  ASSERT_EQ(Load(parts.Record()), 0);
  EXPECT_TRUE(session.GetLockFlag());
  EXPECT_EQ(session.GetSizeSettings()->GetScale(), kDefaultScale);
  EXPECT_EQ(Requested(), Size(3008, 1960));
}

TEST_F(DefaultScaleCamera, CurrentUnlockedSettingsKeepTheirScale) {
  Parts parts(988, 738);
  ASSERT_EQ(parts.geometry.SetScale(0.5), 0);
  ASSERT_EQ(Load(parts.Record()), 0);
  EXPECT_FALSE(session.GetLockFlag());
  EXPECT_EQ(session.GetSizeSettings()->GetScale(), 0.5);
  EXPECT_EQ(Requested(), Size(494, 369));
}

TEST_F(DefaultScaleCamera, VersionThreeSettingsTakeTheDefaultScaleOnTop) {
  Parts parts(988, 738);
  ASSERT_EQ(parts.geometry.SetScale(0.5), 0);
  std::vector<uint8_t> record = parts.Record();
  SetSizeVersion(&record, 3);
  ASSERT_EQ(Load(record), 0);
  EXPECT_FALSE(session.GetLockFlag());
  const CZrSizeRes* g = session.GetSizeSettings();
  EXPECT_DOUBLE_EQ(g->GetScale(), 0.5 * kDefaultScale);
  // 988 x 0.3746... and 738 x 0.3746..., truncated.
  EXPECT_EQ(Requested(), Size(370, 276));
}
