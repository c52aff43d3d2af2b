// Example host: drives the library through its one C entry the way the photo
// browser does. It opens a file, prints its kind, size and properties,
// decodes the main image (optionally scaled and turned) and the embedded
// images, and writes them as PNG files.
//
// usage: zrview <image> [out-folder] [--scale N] [--orientation K]
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "examples/HostBlocks.h"
#include "examples/ImageWriter.h"
#include "examples/PropertyPrinter.h"

using namespace zrview;

namespace {

struct Options {
  std::string image;
  std::string outFolder = ".";
  uint32_t scale = 1;        // decode and deliver at 1/scale
  uint32_t orientation = 0;  // TIFF orientation code, 0 none
};

void Usage() {
  std::fprintf(stderr,
               "usage: zrview <image> [out-folder] [--scale N] [--orientation K]\n"
               "  --scale N        deliver the main image at 1/N (N = 1, 2, 4 or 8)\n"
               "  --orientation K  turn the main image by TIFF orientation K (1 to 8)\n");
}

bool ParseNumber(const char* text, uint32_t lo, uint32_t hi, uint32_t* out) {
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 10);
  if (!end || *end != 0 || end == text || v < lo || v > hi) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

bool ParseArgs(int argc, char** argv, Options* o) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--scale" && i + 1 < argc) {
      if (!ParseNumber(argv[++i], 1, 8, &o->scale) || (o->scale & (o->scale - 1)) != 0) {
        std::fprintf(stderr, "zrview: --scale takes 1, 2, 4 or 8\n");
        return false;
      }
    } else if (a == "--orientation" && i + 1 < argc) {
      if (!ParseNumber(argv[++i], 1, 8, &o->orientation)) {
        std::fprintf(stderr, "zrview: --orientation takes 1 to 8\n");
        return false;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return false;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.empty() || positional.size() > 2) return false;
  o->image = positional[0];
  if (positional.size() == 2) o->outFolder = positional[1];
  return true;
}

const char* KindName(uint32_t kind) {
  switch (kind) {
    case 1: return "TIFF";
    case 2: return "BMP";
    case 3: return "other";
    case 0x20: return "JPEG";
    case 0x10000: return "QuickTime";
    case 0x100000: return "raw";
    default: return "unknown";
  }
}

const char* ChannelName(uint32_t code) {
  switch (code) {
    case 2: return "grey";
    case 0x20: return "RGB";
    case 0x22: return "CMYK";
    case 3: return "RGB (monochrome picture)";
    case 4: return "CMYK (monochrome picture)";
    default: return "unknown";
  }
}

void PrintInfo(const char* what, const OutputInfo& info) {
  std::printf("%s: %u x %u, %u byte%s per sample, %s", what, info.width, info.height,
              info.bytesPerSample, info.bytesPerSample == 1 ? "" : "s", ChannelName(info.channelCode));
  if (info.resolution > 0.0) std::printf(", %.1f ppi", info.resolution);
  std::printf("\n");
}

// Progress bar on stderr, redrawn when the percentage changes; the user value
// points to the bar's state. A total of 0 draws nothing.
struct ProgressBar {
  int shown = -1;
  bool finished = false;
};

int ZR_STDCALL Progress(uint32_t step, uint32_t total, uint32_t user) {
  ProgressBar* bar = ZrWordToPtr<ProgressBar>(user);
  if (total == 0 || !bar || bar->finished) return 0;
  const int width = 40;
  uint64_t percent = uint64_t(step) * 100 / total;
  if (percent > 100) percent = 100;
  if (static_cast<int>(percent) == bar->shown) return 0;
  bar->shown = static_cast<int>(percent);
  const int filled = static_cast<int>(percent * width / 100);
  std::fprintf(stderr, "\r  [%-*.*s] %3d%%", width, filled,
               "########################################", bar->shown);
  if (percent == 100) {
    std::fprintf(stderr, "\n");
    bar->finished = true;
  }
  return 0;
}

void Report(const char* what, int command, int rc) {
  std::printf("%s: command %d answered %d (%s)\n", what, command, rc, ResultText(rc));
}

// Requested geometry and decode scale before the main image is measured.
void ApplyRequests(uint32_t handle, const Options& o, const OutputInfo& native) {
  if (o.scale > 1) {
    DecodeOptions d;
    int rc = GetDecodeOptions(handle, &d);
    if (rc != 0) {
      Report("decode scale", kGetSettings, rc);
    } else {
      d.scale = o.scale;
      d.outputMode = 1;  // keep the mode the session has
      rc = SetDecodeOptions(handle, d);
      if (rc != 0) Report("decode scale", kSetSettings, rc);
    }
  }
  if (o.scale > 1 || o.orientation != 0) {
    Block g(8, handle);
    if (o.scale > 1 && native.width && native.height) {
      // The native size of command 49 is already turned by the file's own
      // rotation; the request counts in the same terms.
      g[3] = native.width / o.scale ? native.width / o.scale : 1;
      g[4] = native.height / o.scale ? native.height / o.scale : 1;
    }
    g[5] = 0;  // native bytes per sample
    g[7] = o.orientation;
    int rc = g.Run(kOutputGeometry);
    if (rc != 0) Report("requested geometry", kOutputGeometry, rc);
  }
}

// Command 18: size query, then the whole image into one buffer.
bool DecodeMain(uint32_t handle, const OutputInfo& info, const std::string& outFolder) {
  Block q(11, handle);
  q[5] = info.width;
  q[6] = info.height;
  int rc = q.Run(kDecode);
  if (rc != 0) {
    Report("main image", kDecode, rc);
    return false;
  }
  const uint64_t need = uint64_t(info.width) * info.height * info.PixelBytes();
  if (q[7] < need || need == 0 || need > 0x7FFFFFFFu) {
    std::printf("main image: buffer size %u does not fit %u x %u x %u bytes\n", q[7], info.width,
                info.height, info.PixelBytes());
    return false;
  }
  std::vector<uint8_t> buffer(q[7], 0);
  Block d(11, handle);
  d[3] = 0;
  d[4] = 0;
  d[5] = info.width;
  d[6] = info.height;
  d[8] = ZrPtrToWord(buffer.data());
  ProgressBar bar;
  d[9] = ZrPtrToWord(reinterpret_cast<const void*>(&Progress));
  d[10] = ZrPtrToWord(&bar);
  std::printf("main image: decoding %u bytes\n", q[7]);
  std::fflush(stdout);
  rc = d.Run(kDecode);
  if (bar.shown >= 0 && !bar.finished) std::fprintf(stderr, "\n");
  if (rc != 0) {
    Report("main image", kDecode, rc);
    return false;
  }
  std::printf("main image: %u bytes delivered\n", d[7]);
  std::string error;
  const std::string path = outFolder + "/main.png";
  if (!ImageWriter::WritePng(path, buffer.data(), info, &error)) {
    std::printf("main image: %s\n", error.c_str());
    return false;
  }
  std::printf("main image: wrote %s\n", path.c_str());
  return true;
}

void DecodeEmbedded(uint32_t handle, const std::string& outFolder) {
  Block c(3, handle);
  int rc = c.Run(kSubImageCount);
  if (rc != 0) {
    Report("embedded images", kSubImageCount, rc);
    return;
  }
  std::printf("embedded images: %u\n", c[2]);
  for (uint32_t n = 1; n <= c[2]; ++n) {
    const std::string what = "embedded image " + std::to_string(n);
    Block s(8, handle);
    s[2] = n;
    rc = s.Run(kSubImageInfo);
    if (rc != 0) {
      Report(what.c_str(), kSubImageInfo, rc);
      continue;
    }
    OutputInfo info = OutputInfo::FromBlock(s, false);
    PrintInfo(what.c_str(), info);
    const uint64_t need = uint64_t(info.width) * info.height * info.PixelBytes();
    if (need == 0 || need > 0x7FFFFFFFu) {
      std::printf("%s: no pixels to decode\n", what.c_str());
      continue;
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(need), 0);
    Block d(9, handle);
    d[2] = n;
    d[3] = 0;
    d[4] = 0;
    d[5] = info.width;
    d[6] = info.height;
    d[8] = ZrPtrToWord(buffer.data());
    rc = d.Run(kDecodeSubImage);
    if (rc != 0) {
      Report(what.c_str(), kDecodeSubImage, rc);
      continue;
    }
    std::string error;
    const std::string path = outFolder + "/thumb" + std::to_string(n) + ".png";
    if (ImageWriter::WritePng(path, buffer.data(), info, &error)) {
      std::printf("%s: %u bytes delivered, wrote %s\n", what.c_str(), d[7], path.c_str());
    } else {
      std::printf("%s: %s\n", what.c_str(), error.c_str());
    }
  }
}

// Everything the host does with one open file; the file stays open.
void ShowFile(uint32_t handle, const Options& o) {
  Block k(3, handle);
  int rc = k.Run(kFileKind);
  if (rc == 0) {
    std::printf("kind: %s (0x%X)\n", KindName(k[2]), k[2]);
  } else if (rc == 4) {
    // Kinds the host has no code for (a progressive JPEG, for one).
    std::printf("kind: none of the host's (command %d answered 4)\n", kFileKind);
  } else {
    Report("kind", kFileKind, rc);
  }

  // The main image's size from the file alone; the output description
  // before any request says the same where the former is not available.
  Block native(10, handle);
  rc = native.Run(kImageInfo);
  OutputInfo nativeInfo;
  if (rc == 0) {
    nativeInfo = OutputInfo::FromBlock(native, true);
    PrintInfo("size", nativeInfo);
  } else {
    Report("size", kImageInfo, rc);
    Block first(10, handle);
    if (first.Run(kPrepareOutput) == 0) {
      nativeInfo = OutputInfo::FromBlock(first, true);
      PrintInfo("size", nativeInfo);
    }
  }

  PropertyPrinter(stdout).PrintAll(handle);

  ApplyRequests(handle, o, nativeInfo);

  Block out(10, handle);
  rc = out.Run(kPrepareOutput);
  if (rc == 0) {
    OutputInfo info = OutputInfo::FromBlock(out, true);
    PrintInfo("output", info);
    DecodeMain(handle, info, o.outFolder);
  } else {
    Report("output", kPrepareOutput, rc);
  }

  DecodeEmbedded(handle, o.outFolder);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseArgs(argc, argv, &options)) {
    Usage();
    return 2;
  }
  // The library finds its profile folder through CommonFilesDir; point it at
  // the build's generated folder unless the caller chose one.
  const char* common = std::getenv("ZRFL_COMMON_FILES_DIR");
  if (!common || !*common) {
#ifdef ZR_DEFAULT_COMMON_FILES_DIR
    setenv("ZRFL_COMMON_FILES_DIR", ZR_DEFAULT_COMMON_FILES_DIR, 1);
#endif
  }

  // The output folder is made when it does not exist yet.
  if (mkdir(options.outFolder.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "zrview: cannot create the folder %s\n", options.outFolder.c_str());
    return 1;
  }

  void* manager = nullptr;
  uint32_t budget = 0;
  int rc = StartLibrary(&manager, &budget);
  if (rc != 0) {
    std::fprintf(stderr, "zrview: start failed with result %d (%s)\n", rc, ResultText(rc));
    return 1;
  }
  std::printf("library started: memory budget %u bytes\n", budget);

  int exitCode = 0;
  uint32_t handle = 0;
  rc = OpenPath(options.image, &handle);
  if (rc != 0) {
    std::printf("file %s: open answered %d (%s)\n", options.image.c_str(), rc, ResultText(rc));
    // An open whose property table failed may still have registered a handle.
    if (handle != 0) CloseFile(handle);
    exitCode = 1;
  } else {
    std::printf("file %s: handle %u\n", options.image.c_str(), handle);
    ShowFile(handle, options);
    rc = CloseFile(handle);
    if (rc != 0) {
      Report("close", kClose, rc);
      exitCode = 1;
    }
  }

  rc = StopLibrary();
  std::printf("library stopped: result %d\n", rc);
  return rc == 0 ? exitCode : 1;
}
