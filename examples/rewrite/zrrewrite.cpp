// zrrewrite: writes an image file anew with a few metadata values changed
// and, on request, new thumbnails made from its own decoded image. The
// library's entry offers no rewrite command; a program reaches the rewrite
// through the image-file front end, as this one does.
//
//   zrrewrite <image> [--out <file>] [--description TEXT] [--artist TEXT]
//             [--copyright TEXT] [--iso N] [--keep-software | --no-software]
//             [--thumbnails]
//
// Without --out the file is replaced, and only once the new file is
// complete: a failed rewrite leaves it as it was.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filelib/core/CZrFileStream.h"
#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/ZrInfoTypes.h"
#include "filelib/front/CZrImageFile.h"
#include "plavex/Plavex.h"
#include "plavex/PlavexColorSpace.h"

namespace {

// Turns a library error into a yes or no. A null error means success; otherwise the code is
// printed and the error released, so the caller must not use it again. Because true means failure,
// calls can be chained with || and stop at the first one that fails.
bool Report(IPlavexError* err, const char* what) {
  if (!err) return false;
  std::fprintf(stderr, "zrrewrite: %s failed (code %ld)\n", what, err->GetCode());
  err->Release();
  return true;
}

// A key the store does not hold yet is declared before its value is set. The length passed counts
// the closing NUL, so "abc" is stored with length 4. The caller takes over the returned error,
// which is null on success.
IPlavexError* SetText(CZrImageInfo* store, uint32_t key, const std::string& text) {
  IPlavexError* err = store->HasKey(key, 0) ? nullptr : store->DeclareKey(key);
  if (err) return err;
  return store->SetValue(key, kZrTypeText, static_cast<uint32_t>(text.size() + 1), text.c_str(), 0);
}

// A thumbnail of at most 160 pixels on its longer side, sampled from the
// decoded image (every pixel of the source read once, row by row).
IPlavexImage* MakeThumbnail(IPlavexManager* manager, const IPlavexDataSource* source) {
  // Returns an image the caller must Destroy, or null when the source is neither 8-bit RGB nor
  // 8-bit grey, is empty, or a call fails.
  long w = 0, h = 0, cs = 0;
  if (source->GetSize(&w, &h) || source->GetColorSpace(&cs) || w <= 0 || h <= 0) return nullptr;
  if (static_cast<uint32_t>(cs) != plavex::kCsRgb8 && static_cast<uint32_t>(cs) != plavex::kCsGrey8) return nullptr;
  const long channels = static_cast<uint32_t>(cs) == plavex::kCsRgb8 ? 3 : 1;
  const long side = w > h ? w : h;
  // Integer scaling that keeps the proportions: 4000 x 3000 becomes 160 x 120. An image of 160
  // pixels or less on its longer side keeps its size.
  const long tw = side > 160 ? w * 160 / side : w, th = side > 160 ? h * 160 / side : h;
  std::vector<uint8_t> row(static_cast<size_t>(w) * channels), out(static_cast<size_t>(tw) * th * 3);
  // The cast is not checked at run time, so source must really point to an IPlavexImage.
  IPlavexImage* image = static_cast<IPlavexImage*>(const_cast<IPlavexDataSource*>(source));
  for (long y = 0; y < th; ++y) {
    // Picks the nearest source row without averaging, and only the picked rows are fetched. For
    // 3000 rows reduced to 120, row 1 comes from source row 25; columns are picked in the same way
    // below.
    const long sy = y * h / (th ? th : 1);
    PlavexRect r = {0, sy, w, sy + 1};
    if (image->GetData(row.data(), static_cast<long>(row.size()), r)) return nullptr;
    for (long x = 0; x < tw; ++x) {
      const uint8_t* p = &row[static_cast<size_t>(x * w / tw) * channels];
      // The thumbnail is RGB in either case, so a grey sample is repeated in all three channels.
      for (int c = 0; c < 3; ++c) out[(static_cast<size_t>(y) * tw + x) * 3 + c] = p[channels == 3 ? c : 0];
    }
  }
  IPlavexImage* thumb = nullptr;
  if (manager->CreateImage(&thumb, IPlavexImage::kUsagePlain)) return nullptr;
  PlavexRect all = {0, 0, tw, th};
  if (thumb->SetSize(tw, th) || thumb->SetColorSpace(plavex::kCsRgb8) || thumb->SetResolution(72.0) ||
      thumb->SetData(out.data(), tw * 3, all)) {
    thumb->Destroy();
    return nullptr;
  }
  return thumb;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: zrrewrite <image> [--out FILE] [--description TEXT] [--artist TEXT] "
                 "[--copyright TEXT] [--iso N] [--no-software] [--thumbnails]\n");
    return 2;
  }
  std::string in = argv[1], out = argv[1];
  std::vector<std::pair<uint32_t, std::string>> texts;
  int iso = 0;
  bool thumbnails = false, noSoftware = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // Captures i by reference and moves it on, so the loop does not take the value for an option.
    // A missing value ends the program here, before any file is opened.
    auto next = [&](const char* name) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "zrrewrite: %s needs a value\n", name);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--out") out = next("--out");
    else if (a == "--description") texts.push_back({270, next("--description")});
    else if (a == "--artist") texts.push_back({315, next("--artist")});
    else if (a == "--copyright") texts.push_back({33432, next("--copyright")});
    else if (a == "--iso") iso = std::atoi(next("--iso").c_str());
    else if (a == "--no-software") noSoftware = true;
    else if (a == "--thumbnails") thumbnails = true;
    else {
      std::fprintf(stderr, "zrrewrite: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  CZrFileStream* source = nullptr;
  CZrImageInfo* store = nullptr;
  CZrImageFile* file = nullptr;
  IPlavexManager* manager = nullptr;
  IPlavexImage* thumb = nullptr;
  // Stays 1 until the rewrite has succeeded, so every early break reports failure.
  int rc = 1;
  PlavexFile inName(in.c_str()), outName(out.c_str());
  CZrFileStream* target = nullptr;
  // Runs once; the loop exists so that break can leave from any step and still reach the release
  // code below.
  do {
    if (Report(CZrFileStream::Create(&source), "stream") || Report(source->SetFileName(&inName), "name") ||
        Report(CZrImageInfo::Create(&store), "store") || Report(CZrImageFile::Create(&file), "front end") ||
        Report(file->Open(source, store, 0, 0), "open") || Report(file->Parse(), "reading the file")) {
      break;
    }
    bool failed = false;
    // After one failure the short circuit skips the remaining texts, and the later edits are
    // guarded in the same way.
    for (const auto& t : texts) failed = failed || Report(SetText(store, t.first, t.second), "setting a text");
    // Only a positive number changes the value: atoi gives 0 for text that is not a number, which
    // leaves key 34855 alone.
    if (iso > 0) {
      const int32_t v = iso;
      failed = failed || Report(store->HasKey(34855, 0) ? nullptr : store->DeclareKey(34855), "ISO") ||
               Report(store->SetValue(34855, kZrTypeInts, 4, &v, 0), "ISO");
    }
    if (noSoftware && store->HasKey(305, 0)) failed = failed || Report(store->RemoveKey(305, 0), "Software");
    if (failed) break;
    // The manager and the full decode are needed only for making thumbnails; metadata changes
    // alone go without them.
    if (thumbnails) {
      if (Report(IPlavexManager::CreateManager(&manager, PlavexFile(), 256u << 20, 65520, 0), "manager") ||
          Report(file->SetManager(manager), "decoding")) {
        break;
      }
      while (!file->IsDone()) {
        if (Report(file->Step(), "decoding")) {
          // The break leaves only the inner loop, so the flag carries the failure to the outer
          // one.
          failed = true;
          break;
        }
      }
      if (failed) break;
      thumb = MakeThumbnail(manager, file->GetHeadImage());
      if (!thumb) {
        std::fprintf(stderr, "zrrewrite: no thumbnail could be made from this image\n");
        break;
      }
    }
    // The output stream is created last, so a failed edit, decode or thumbnail ends the run before
    // the output is named.
    if (Report(CZrFileStream::Create(&target), "output") || Report(target->SetFileName(&outName), "output")) break;
    IPlavexDataSource* sources[1] = {thumb};
    // Without a thumbnail the plain Rewrite is used and the sources array, which then holds null,
    // is not passed on.
    if (Report(thumb ? file->RewriteWithImageSources(target, sources, 1) : file->Rewrite(target), "rewriting")) break;
    std::printf("zrrewrite: wrote %s%s\n", out.c_str(), thumb ? " with new thumbnails" : "");
    rc = 0;
  } while (false);
  // All pointers start as null, so only what was created is released. The thumbnail goes before
  // the manager that created it, and the front end before the manager, store and source it was
  // given.
  if (target) target->Release();
  if (thumb) thumb->Destroy();
  if (file) file->Release();
  if (manager) manager->Release();
  if (store) store->Release();
  if (source) {
    source->Close();
    source->Release();
  }
  return rc;
}
