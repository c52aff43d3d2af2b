// Rewriting onto a named file through the front end: the new file replaces
// the target only when the rewrite succeeded, under the target's own name
// (matched without regard to case), and nothing else is left in the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filelib/core/CZrFileStream.h"
#include "filelib/core/ZrInfoTypes.h"
#include "filelib/front/CZrImageFile.h"
#include "support/filelib/TempFolder.h"
#include "support/jpeg/JpegFixture.h"
#include "support/rewrite/FaultySource.h"
#include "support/rewrite/RewriteFixtures.h"
#include "support/tiff/TiffBuilder.h"
#include "tests/readers/ReaderTestUtil.h"
#include "tests/readers/RewriteTestUtil.h"

using namespace readertest;

namespace {

// A front end on a file opened by path (read through its handle), as a
// session holds it.
struct Session {
  explicit Session(const std::string& path) {
    PlavexFile name(path.c_str());
    Code(CZrFileStream::Create(&stream));
    Code(stream->SetFileName(&name));
    Code(CZrImageFile::Create(&file));
    openCode = Code(file->Open(stream, store.get(), 0, 0));
    if (!openCode) openCode = Code(file->Parse());
  }
  ~Session() {
    file->Release();
    Code(stream->Close());
    stream->Release();
  }
  CZrFileStream* stream = nullptr;
  Store store;
  CZrImageFile* file = nullptr;
  long openCode = 0;
};

struct Target {
  explicit Target(const std::string& path) {
    PlavexFile name(path.c_str());
    Code(CZrFileStream::Create(&stream));
    Code(stream->SetFileName(&name));
  }
  ~Target() { stream->Release(); }
  CZrFileStream* stream = nullptr;
};

std::vector<uint8_t> Jpeg() {
  tifftest::TiffBuilder exif(false);
  int ifd0 = exif.AddIfd();
  exif.Ascii(ifd0, 270, "before");
  return jpegfix::InsertAfterSoi(jpegfix::Encode(jpegfix::Layout("420", 96, 64)),
                                 rewritetest::ExifSegment(exif.Build()), true);
}

std::string Text(CZrImageInfo* s, uint32_t key) {
  std::vector<char> v(s->GetValueSize(key, 0) + 1, 0);
  if (Code(s->GetValue(key, kZrTypeText, static_cast<uint32_t>(v.size() - 1), v.data(), 0))) return "<none>";
  return v.data();
}

// Opens path, sets the description "after" and rewrites the file onto its
// own name: the result code.
long RewriteInPlace(const std::string& path) {
  Session session(path);
  if (session.openCode) return session.openCode;
  if (long code = Code(session.store.get()->SetValue(270, kZrTypeText, 6, "after", 0))) return code;
  Target target(path);
  return Code(session.file->Rewrite(target.stream));
}

TEST(RewriteCommit, ReplacesTheTargetUnderItsOwnNameWhileASessionReadsIt) {
  zrtest::TempFolder folder;
  const std::vector<uint8_t> original = Jpeg();
  const std::string path = folder.Write("Photo.JPG", original);
  Session session(path);
  ASSERT_EQ(0, session.openCode);
  ASSERT_OK(session.store.get()->SetValue(270, kZrTypeText, 6, "after", 0));
  // The name as the host may spell it: the file of another case is the one
  // replaced, no second file appears beside it.
  Target target(folder.File("photo.jpg"));
  ASSERT_OK(session.file->Rewrite(target.stream));
  EXPECT_EQ(std::vector<std::string>{"Photo.JPG"}, folder.List());
  const std::vector<uint8_t> written = folder.Read("Photo.JPG");
  EXPECT_NE(original, written);
  // The session still reads the file it opened: its image decodes.
  readertest::Manager mgr;
  ASSERT_OK(session.file->SetManager(mgr.get()));
  while (!session.file->IsDone()) ASSERT_OK(session.file->Step());
  // The new file reads back with the value set.
  Session reopened(path);
  ASSERT_EQ(0, reopened.openCode);
  EXPECT_EQ("after", Text(reopened.store.get(), 270));
}

// The new file takes the replaced file's permission bits, whatever the
// process's umask, and its owner and group where the process may give them
// (always as root); a new target gets the folder's usual permissions.
TEST(RewriteCommit, NewFileKeepsTheModeOwnerAndGroupOfTheReplacedFile) {
  zrtest::TempFolder folder;
  const mode_t umaskWas = ::umask(022);
  for (mode_t mode : {0600, 0640, 0444, 0604}) {
    SCOPED_TRACE(mode);
    const std::string path = folder.Write("m.jpg", Jpeg());
    ASSERT_EQ(0, ::chmod(path.c_str(), mode));
    const bool root = ::geteuid() == 0;
    if (root) {
      ASSERT_EQ(0, ::chown(path.c_str(), 65534, 65534));
    }
    struct stat before;
    ASSERT_EQ(0, ::stat(path.c_str(), &before));
    ASSERT_EQ(0, RewriteInPlace(path));
    struct stat after;
    ASSERT_EQ(0, ::stat(path.c_str(), &after));
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(mode, after.st_mode & 07777);
    if (root) {
      EXPECT_EQ(before.st_uid, after.st_uid);
      EXPECT_EQ(before.st_gid, after.st_gid);
    }
    Session reopened(path);
    EXPECT_EQ("after", Text(reopened.store.get(), 270));
    ::unlink(path.c_str());
  }
  const std::string source = folder.Write("s.jpg", Jpeg());
  Session session(source);
  Target target(folder.File("new.jpg"));
  ASSERT_OK(session.file->Rewrite(target.stream));
  struct stat made;
  ASSERT_EQ(0, ::stat(folder.File("new.jpg").c_str(), &made));
  EXPECT_EQ(0644u, made.st_mode & 07777);
  ::umask(umaskWas);
}

// A target that is a symbolic link stays a link: the file it points to, in
// another folder, gets the new bytes, and the new file is made beside it.
// Of a file with several hard links only the named link is replaced; the
// other keeps the old bytes.
TEST(RewriteCommit, SymbolicLinkStaysALinkAndAHardLinkKeepsTheOldFile) {
  zrtest::TempFolder folder;
  const std::vector<uint8_t> original = Jpeg();
  const std::string real = folder.Write("real/photo.jpg", original);
  folder.Write("links/keep", {1});
  const std::string link = folder.File("links/photo.jpg");
  ASSERT_EQ(0, ::symlink("../real/photo.jpg", link.c_str()));
  ASSERT_EQ(0, RewriteInPlace(link));
  struct stat st;
  ASSERT_EQ(0, ::lstat(link.c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  char to[256] = {0};
  ASSERT_GT(::readlink(link.c_str(), to, sizeof to - 1), 0);
  EXPECT_STREQ("../real/photo.jpg", to);
  EXPECT_NE(original, folder.Read("real/photo.jpg"));
  EXPECT_EQ(std::vector<std::string>{"photo.jpg"}, folder.List("real"));
  std::vector<std::string> links = folder.List("links");
  std::sort(links.begin(), links.end());
  EXPECT_EQ((std::vector<std::string>{"keep", "photo.jpg"}), links);
  {
    Session reopened(real);
    EXPECT_EQ("after", Text(reopened.store.get(), 270));
  }

  const std::string a = folder.Write("a.jpg", original), b = folder.File("b.jpg");
  ASSERT_EQ(0, ::link(a.c_str(), b.c_str()));
  ASSERT_EQ(0, RewriteInPlace(a));
  EXPECT_NE(original, folder.Read("a.jpg"));
  EXPECT_EQ(original, folder.Read("b.jpg"));
}

// Every way a rewrite can fail leaves the target as it was and no other file.
TEST(RewriteCommit, FailuresLeaveTheTargetUntouched) {
  zrtest::TempFolder folder;
  readertest::Manager mgr(16);
  std::vector<uint8_t> px;
  ImagePtr source(rewritetest::MakeSource(mgr.get(), 160, 120, &px));
  // A thumbnail source whose tile lock fails in its second band (ten tiles
  // a band at tile size 16).
  zrtest::FaultySource faulty(source.get());
  faulty.FailLockFrom(11);
  std::vector<uint8_t> jfxx = {'J', 'F', 'X', 'X', 0, 0x10};
  const std::vector<uint8_t> small = jpegfix::Encode(jpegfix::Layout("420", 16, 16));
  jfxx.insert(jfxx.end(), small.begin(), small.end());
  const std::vector<uint8_t> withJfxx = jpegfix::InsertAfterSoi(Jpeg(), jpegfix::Segment(0xFFE0, jfxx), true);
  {
    const std::string path = folder.Write("a.jpg", withJfxx);
    Session session(path);
    ASSERT_EQ(0, session.openCode);
    Target target(path);
    IPlavexDataSource* sources[1] = {&faulty};
    EXPECT_NE(0, Code(session.file->RewriteWithImageSources(target.stream, sources, 1)));
    EXPECT_EQ(withJfxx, folder.Read("a.jpg"));
  }
  // A TIFF cut inside its strip.
  {
    tifftest::TiffBuilder b(false);
    int d = b.AddIfd();
    b.Long(d, 256, {64});
    b.Long(d, 257, {64});
    b.Short(d, 258, {8});
    b.Short(d, 259, {1});
    b.Short(d, 262, {1});
    b.Long(d, 273, {8});
    b.Long(d, 278, {64});
    b.Long(d, 279, {4096});
    std::vector<uint8_t> cut = b.Build();
    const std::string path = folder.Write("cut.tif", cut);
    Session session(path);
    ASSERT_EQ(0, session.openCode);
    Target target(path);
    EXPECT_NE(0, Code(session.file->Rewrite(target.stream)));
    EXPECT_EQ(cut, folder.Read("cut.tif"));
  }
  // A target that is a folder cannot be replaced.
  {
    const std::string path = folder.Write("b.jpg", withJfxx);
    Session session(path);
    folder.Write("sub/x", {1});
    Target target(folder.File("sub"));
    EXPECT_NE(0, Code(session.file->Rewrite(target.stream)));
  }
  std::vector<std::string> names = folder.List();
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"a.jpg", "b.jpg", "cut.tif", "sub"}), names);
}

// The committed file ends where the rewrite ended: an Exif thumbnail first
// made too large and made again smaller leaves nothing behind it.
TEST(RewriteCommit, FileEndsAtTheFinalPosition) {
  zrtest::TempFolder folder;
  readertest::Manager mgr(256);
  std::vector<uint8_t> px;
  ImagePtr big(rewritetest::MakeSource(mgr.get(), 900, 700, &px));
  tifftest::TiffBuilder exif(false);
  int ifd0 = exif.AddIfd();
  int ifd1 = exif.AddIfd();
  exif.Ascii(ifd0, 271, "Maker");
  exif.SetNext(ifd0, ifd1);
  const std::vector<uint8_t> small = jpegfix::Encode(jpegfix::Layout("420", 16, 16));
  int t = exif.AddBlob(small);
  exif.Short(ifd1, 259, {6});
  exif.BlobPointers(ifd1, 513, {t});
  exif.Long(ifd1, 514, {static_cast<uint32_t>(small.size())});
  const std::vector<uint8_t> in = jpegfix::InsertAfterSoi(jpegfix::Encode(jpegfix::Layout("420", 64, 48)),
                                                          rewritetest::ExifSegment(exif.Build()), true);
  const std::string path = folder.Write("t.jpg", in);
  Session session(path);
  ASSERT_EQ(0, session.openCode);
  Target target(path);
  IPlavexDataSource* sources[1] = {big.get()};
  ASSERT_OK(session.file->RewriteWithImageSources(target.stream, sources, 1));
  const std::vector<uint8_t> out = folder.Read("t.jpg");
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(0xFF, out[out.size() - 2]);
  EXPECT_EQ(0xD9, out.back());
  Session reopened(path);
  EXPECT_EQ(0, reopened.openCode);
}

}  // namespace
