// The host's JPEG road through the library's C entry (open, output
// description, decode, close), side by side in one run with:
//   - libjpeg-turbo decoding the same file into one buffer (accurate integer
//     transform, no fancy upsampling): the reference users compare with;
//   - the floor the decoding design leaves: libjpeg-turbo decoding to YCbCr
//     planes, the library's integer colour conversion by its fastest row
//     routine, and two copies of the frame (into tiles, and into the host's
//     buffer);
//   - for the colour-managed road (embedded Adobe-compatible profile to
//     sRGB), libjpeg-turbo and LittleCMS back to back.
// Pictures of 12 and 24 megapixels, baseline 4:2:0. Counters: megapixels of
// the file per second; the host's buffer and one frame of the decoded image,
// and memory as a host process sees it, in MiB: a fresh process (this
// program run again) opens, decodes and closes the picture four times into
// its one buffer; peak is its high-water mark over the cycles above its
// resident size after start-up, retained its resident size after the last
// close, with the buffer freed, above the same. At the end a table gives the
// ratios of the medians of the per-iteration times, measured in this run.
#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

#include "bench/BenchEntry.h"
#include "pictools/PegasusRows.h"
#include "support/bench/PeakMemory.h"
#include "support/icc/LcmsReference.h"
#include "support/jpeg/JpegFixture.h"
#include "support/session/SessionFixture.h"

namespace {

const char kAdobeProfile[] = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
const char kSrgbProfile[] = ZR_TEST_COMMON_FILES_DIR "/Zerin/Profiles/ZRsRGB.icm";
const double kMiB = 1048576.0;

using zrbench::Entry;
using zrbench::Library;
using zrbench::Words;

std::vector<uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The bytes of a baseline 4:2:0 test picture, with the profile embedded.
std::vector<uint8_t> PictureBytes(int w, int h, const std::vector<uint8_t>& profile) {
  jpegfix::EncodeOptions o = jpegfix::Layout("420", w, h);
  o.quality = 90;
  std::vector<uint8_t> jpeg = jpegfix::Encode(o, jpegfix::MakePixels(w, h, 3));
  if (!profile.empty()) jpeg = jpegfix::InsertAfterSoi(jpeg, sessionfix::IccSegments(profile), true);
  return jpeg;
}

// A picture file as the host knows it: its path (empty when it could not be
// written) and size.
struct PictureFile {
  std::string path;
  uint32_t width = 0, height = 0;
};

// A test picture, encoded once and written to a temporary file.
struct Picture : PictureFile {
  std::vector<uint8_t> jpeg;
  zrbench::TempFile file;
  Picture(uint32_t w, uint32_t h, const std::vector<uint8_t>& profile)
      : jpeg(PictureBytes(static_cast<int>(w), static_cast<int>(h), profile)), file(jpeg, ".jpg") {
    path = file.path;
    width = w;
    height = h;
  }
  double Megapixels() const { return double(width) * height / 1e6; }
};

const Picture& TestPicture(int megapixels, bool adobe = false) {
  static std::map<std::pair<int, bool>, std::unique_ptr<Picture>> pictures;
  std::unique_ptr<Picture>& p = pictures[{megapixels, adobe}];
  if (!p) {
    const std::vector<uint8_t> profile = adobe ? ReadFile(kAdobeProfile) : std::vector<uint8_t>();
    if (megapixels == 24) {
      p.reset(new Picture(6000, 4000, profile));
    } else {
      p.reset(new Picture(4000, 3000, profile));
    }
    if (adobe && profile.empty()) p->path.clear();
  }
  return *p;
}

// ---- per-iteration times, for the ratio table ----

// Kept to the program's end (the ratio table reads it when it closes).
std::map<std::string, std::vector<double>>& Times() {
  static auto* times = new std::map<std::string, std::vector<double>>;
  return *times;
}

struct Stopwatch {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  double Ms() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string Key(const char* road, int megapixels, int scale) {
  return std::string(road) + " " + std::to_string(megapixels) + " MP 1/" + std::to_string(scale);
}

void SetRate(benchmark::State& state, const Picture& picture) {
  state.counters["MPix/s"] =
      benchmark::Counter(picture.Megapixels() * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// ---- through the entry ----

// The host's buffer, kept from decode to decode.
struct HostBuffer {
  std::unique_ptr<uint8_t[]> bytes;
  uint32_t capacity = 0, written = 0;
};

// One host decode of the whole file at 1/scale, colour managed to sRGB with
// cms. Returns "" or what failed.
std::string EntryDecode(const PictureFile& picture, uint32_t scale, bool cms, HostBuffer* buffer) {
  Words open(5, 0);
  open[2] = 1;
  open[3] = ZrPtrToWord(picture.path.c_str());
  int rc = open.Run(3);
  const uint32_t handle = open[1];
  if (rc != 0) {
    if (handle) Words(2, handle).Run(4);
    return "open answered " + std::to_string(rc);
  }
  std::string failed;
  auto fail = [&](int command, int code) {
    if (failed.empty()) failed = "command " + std::to_string(command) + " answered " + std::to_string(code);
  };
  if (scale > 1) {
    // Decode scale through the decode options, then the output size.
    uint32_t options[5] = {20, 0, 4, scale, 2};
    Words set(4, handle);
    set[2] = 1;
    set[3] = ZrPtrToWord(options);
    if ((rc = set.Run(279)) != 0) fail(279, rc);
    Words geometry(8, handle);
    geometry[3] = picture.width / scale;
    geometry[4] = picture.height / scale;
    geometry[5] = 1;
    if (failed.empty() && (rc = geometry.Run(273)) != 0) fail(273, rc);
  }
  if (cms && failed.empty()) {
    std::vector<uint32_t> record(68, 0);
    record[0] = 272;
    record[1] = 1;
    std::strncpy(reinterpret_cast<char*>(&record[2]), kSrgbProfile, 259);
    Words set(4, handle);
    set[2] = 257;
    set[3] = ZrPtrToWord(record.data());
    if ((rc = set.Run(279)) != 0) fail(279, rc);
  }
  uint32_t width = 0, height = 0;
  if (failed.empty()) {
    Words out(10, handle);
    if ((rc = out.Run(17)) != 0) fail(17, rc);
    width = out[3];
    height = out[4];
  }
  if (failed.empty()) {
    Words size(11, handle);
    size[5] = width;
    size[6] = height;
    if ((rc = size.Run(18)) != 0) fail(18, rc);
    if (failed.empty() && size[7] > buffer->capacity) {
      buffer->bytes.reset(new (std::nothrow) uint8_t[size[7]]);
      buffer->capacity = buffer->bytes ? size[7] : 0;
      if (!buffer->bytes) failed = "no memory for the output buffer";
    }
  }
  if (failed.empty()) {
    Words decode(11, handle);
    decode[5] = width;
    decode[6] = height;
    decode[8] = ZrPtrToWord(buffer->bytes.get());
    if ((rc = decode.Run(18)) != 0) fail(18, rc);
    buffer->written = decode[7];
  }
  Words(2, handle).Run(4);
  return failed;
}

uint64_t Fnv(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// ---- memory as a host process sees it ----

// Memory of a fresh host process over its open/decode/close cycles, in KiB:
// its resident size after the library started, its high-water mark over
// the cycles and its resident size after the last close with its buffer
// freed. failed: "" or what failed.
struct HostMemory {
  long startup = 0, peak = 0, retained = 0;
  uint32_t buffer = 0;  // bytes of the host's buffer
  std::string failed;
};

const char kCyclesArgument[] = "--host-memory-cycles";
const int kCycles = 4;
const double kRetainedLimitMiB = 8;

// The process run again as a host: opens, decodes and closes the picture
// kCycles times into one buffer and prints what HostMemory holds on one line.
// argv: the argument above, path, width, height, scale, cms, budget.
int RunHostCycles(char** argv) {
  PictureFile picture;
  picture.path = argv[2];
  picture.width = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
  picture.height = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
  const uint32_t scale = static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10));
  const bool cms = std::strcmp(argv[6], "1") == 0;
  const uint32_t budget = static_cast<uint32_t>(std::strtoul(argv[7], nullptr, 10));
  std::string failed;
  long startup = 0, peak = 0, retained = 0;
  uint32_t written = 0;
  {
    Library library(budget);
    if (!library.Ok()) {
      std::printf("failed: library start\n");
      return 1;
    }
    startup = zrtest::StatusKiB("VmRSS:");
    HostBuffer buffer;
    for (int i = 0; i < kCycles && failed.empty(); ++i) failed = EntryDecode(picture, scale, cms, &buffer);
    peak = zrtest::StatusKiB("VmHWM:");
    written = buffer.written;
    buffer.bytes.reset();
    retained = zrtest::StatusKiB("VmRSS:");
  }
  if (!failed.empty()) {
    std::printf("failed: %s\n", failed.c_str());
    return 1;
  }
  std::printf("%ld %ld %ld %u\n", startup, peak, retained, written);
  return 0;
}

// Runs the host cycles in a new process of this program (once for each
// picture, scale, road and budget).
const HostMemory& MeasureHostMemory(const PictureFile& picture, uint32_t scale, bool cms, uint32_t budget) {
  static std::map<std::tuple<std::string, uint32_t, bool, uint32_t>, HostMemory> measured;
  const auto key = std::make_tuple(picture.path, scale, cms, budget);
  auto found = measured.find(key);
  if (found != measured.end()) return found->second;
  HostMemory& m = measured[key];
  std::vector<std::string> args = {"bench_entry",
                                   kCyclesArgument,
                                   picture.path,
                                   std::to_string(picture.width),
                                   std::to_string(picture.height),
                                   std::to_string(scale),
                                   cms ? "1" : "0",
                                   std::to_string(budget)};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) {
    m.failed = "no pipe";
    return m;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string line;
  char chunk[256];
  ssize_t n = 0;
  while ((n = read(out[0], chunk, sizeof chunk)) > 0) line.append(chunk, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) {
    m.failed = "the host process did not run";
  } else if (std::sscanf(line.c_str(), "%ld %ld %ld %u", &m.startup, &m.peak, &m.retained, &m.buffer) != 4 ||
             !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    while (!line.empty() && line.back() == '\n') line.pop_back();
    m.failed = line.empty() ? "the host process ended without a result" : line;
  }
  return m;
}

// The memory counters, in MiB: the host's buffer and one frame, the peak
// above start-up beside its limit (the buffer, frames frames and slack), the
// memory retained after the last close beside its limit.
void MemoryCounters(benchmark::State& state, const PictureFile& picture, uint32_t scale, bool cms, double frames,
                    double slackMiB, uint32_t budget = 0) {
  const HostMemory& m = MeasureHostMemory(picture, scale, cms, budget);
  if (!m.failed.empty()) {
    state.SkipWithError(m.failed.c_str());
    return;
  }
  const double frame = double(picture.width / scale) * (picture.height / scale) * 3;
  state.counters["buf_MiB"] = m.buffer / kMiB;
  state.counters["frame_MiB"] = frame / kMiB;
  state.counters["peak_MiB"] = (m.peak - m.startup) / 1024.0;
  state.counters["peak_limit_MiB"] = (m.buffer + frames * frame) / kMiB + slackMiB;
  state.counters["retained_MiB"] = (m.retained - m.startup) / 1024.0;
  state.counters["retained_limit_MiB"] = kRetainedLimitMiB;
}

void BM_Entry(benchmark::State& state, int megapixels, bool cms) {
  const uint32_t scale = static_cast<uint32_t>(state.range(0));
  const Picture& picture = TestPicture(megapixels, cms);
  if (picture.path.empty()) {
    state.SkipWithError(cms ? "test picture with the Adobe-compatible profile not written" : "test picture not written");
    return;
  }
  if (!Entry()) {
    state.SkipWithError("libZrFileLib.so not loaded");
    return;
  }
  Library library;
  if (!library.Ok()) {
    state.SkipWithError("library start failed");
    return;
  }
  // Plain 1/1 keeps within one frame above the buffer (plus 32 MiB), colour
  // management within two, 1/8 within 32 MiB.
  MemoryCounters(state, picture, scale, cms, scale > 1 ? 0 : (cms ? 2 : 1), 32);
  HostBuffer buffer;
  std::string failed = EntryDecode(picture, scale, cms, &buffer);
  std::vector<double>& times = Times()[Key(cms ? "entry, colour-managed" : "entry", megapixels, static_cast<int>(scale))];
  for (auto _ : state) {
    Stopwatch watch;
    failed = EntryDecode(picture, scale, cms, &buffer);
    times.push_back(watch.Ms());
    if (!failed.empty()) {
      state.SkipWithError(failed.c_str());
      break;
    }
    benchmark::DoNotOptimize(buffer.bytes.get());
  }
  SetRate(state, picture);
}

// A manager whose budget is 16 MiB delivers the same bytes as one with the
// default budget, within the host's buffer + one frame + 16 MiB.
void BM_EntryBudget16(benchmark::State& state) {
  const Picture& picture = TestPicture(12);
  if (picture.path.empty() || !Entry()) {
    state.SkipWithError("test picture or library missing");
    return;
  }
  uint64_t reference = 0;
  {
    Library library;
    HostBuffer buffer;
    if (!library.Ok() || !EntryDecode(picture, 1, false, &buffer).empty()) {
      state.SkipWithError("decode with the default budget failed");
      return;
    }
    reference = Fnv(buffer.bytes.get(), buffer.written);
  }
  Library library(16u << 20);
  if (!library.Ok()) {
    state.SkipWithError("library start with 16 MiB failed");
    return;
  }
  MemoryCounters(state, picture, 1, false, 1, 16, 16u << 20);
  HostBuffer buffer;
  for (auto _ : state) {
    const std::string failed = EntryDecode(picture, 1, false, &buffer);
    if (!failed.empty()) {
      state.SkipWithError(failed.c_str());
      break;
    }
  }
  state.counters["same_bytes"] = Fnv(buffer.bytes.get(), buffer.written) == reference ? 1 : 0;
  SetRate(state, picture);
}

// ---- libjpeg-turbo on the same bytes ----

struct ErrorExit {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void OnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorExit*>(cinfo->err)->jump, 1); }

// Rows of YCbCr component planes (libjpeg's raw data) and where each
// output pixel finds its samples.
struct Planes {
  std::vector<uint8_t> bytes[3];
  std::vector<JSAMPROW> rows[3];
  uint32_t xStep[3] = {1, 1, 1}, yStep[3] = {1, 1, 1};
  JDIMENSION lines = 0;  // output rows per call of the raw decoder
  bool Make(const jpeg_decompress_struct& c) {
    if (c.num_components != 3) return false;
    lines = static_cast<JDIMENSION>(c.max_v_samp_factor * c.min_DCT_scaled_size);
    const int h = c.max_h_samp_factor * c.min_DCT_scaled_size;
    for (int i = 0; i < 3; ++i) {
      const jpeg_component_info& comp = c.comp_info[i];
      const size_t w = static_cast<size_t>(comp.width_in_blocks) * comp.DCT_scaled_size + 16;
      const size_t n = static_cast<size_t>(comp.v_samp_factor) * comp.DCT_scaled_size;
      xStep[i] = static_cast<uint32_t>(h / (comp.h_samp_factor * comp.DCT_scaled_size));
      yStep[i] = static_cast<uint32_t>(static_cast<int>(lines) / (comp.v_samp_factor * comp.DCT_scaled_size));
      bytes[i].assign(w * n, 0);
      rows[i].clear();
      for (size_t r = 0; r < n; ++r) rows[i].push_back(bytes[i].data() + r * w);
    }
    return true;
  }
};

// Decodes at 1/scale without fancy upsampling (the library's own rule) into
// out: to RGB by libjpeg, or with planes to YCbCr component planes converted
// a batch of rows at a time by the library's fastest row routine (chroma
// replicated, the same integers as the road).
bool LibjpegDecode(const std::vector<uint8_t>& jpeg, int scale, bool planes, std::vector<uint8_t>* out,
                   int* width, int* height) {
  jpeg_decompress_struct cinfo;
  ErrorExit err;
  Planes p;  // made before the jump target, so an error leaves it whole
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnError;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, const_cast<unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = 1;
  cinfo.scale_denom = static_cast<unsigned>(scale);
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_fancy_upsampling = FALSE;
  cinfo.do_block_smoothing = FALSE;
  cinfo.out_color_space = planes ? JCS_YCbCr : JCS_RGB;
  cinfo.raw_data_out = planes ? TRUE : FALSE;
  jpeg_start_decompress(&cinfo);
  if (planes && !p.Make(cinfo)) std::longjmp(err.jump, 1);
  const size_t row = size_t(cinfo.output_width) * (planes ? 3 : cinfo.output_components);
  out->resize(row * cinfo.output_height);
  JSAMPROW rows[16];
  JSAMPARRAY planeRows[3] = {p.rows[0].data(), p.rows[1].data(), p.rows[2].data()};
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION first = cinfo.output_scanline;
    uint8_t* dst = out->data() + row * first;
    if (planes) {
      const JDIMENSION done =
          std::min<JDIMENSION>(jpeg_read_raw_data(&cinfo, planeRows, p.lines), cinfo.output_height - first);
      for (JDIMENSION j = 0; j < done; ++j, dst += row) {
        pictools::PlanesToRgbRow(p.rows[0][j / p.yStep[0]], p.xStep[0], p.rows[1][j / p.yStep[1]],
                                 p.rows[2][j / p.yStep[2]], p.xStep[1], dst, cinfo.output_width);
      }
    } else {
      const JDIMENSION count = std::min<JDIMENSION>(16, cinfo.output_height - first);
      for (JDIMENSION i = 0; i < count; ++i) rows[i] = dst + row * i;
      jpeg_read_scanlines(&cinfo, rows, count);
    }
  }
  *width = static_cast<int>(cinfo.output_width);
  *height = static_cast<int>(cinfo.output_height);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

void BM_Libjpeg(benchmark::State& state, int megapixels) {
  const int scale = static_cast<int>(state.range(0));
  const Picture& picture = TestPicture(megapixels);
  std::vector<uint8_t> out;
  int w = 0, h = 0;
  if (picture.jpeg.empty() || !LibjpegDecode(picture.jpeg, scale, false, &out, &w, &h)) {
    state.SkipWithError("libjpeg decode failed");
    return;
  }
  std::vector<double>& times = Times()[Key("libjpeg-turbo", megapixels, scale)];
  for (auto _ : state) {
    Stopwatch watch;
    const bool ok = LibjpegDecode(picture.jpeg, scale, false, &out, &w, &h);
    times.push_back(watch.Ms());
    if (!ok) {
      state.SkipWithError("libjpeg decode failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  SetRate(state, picture);
}

// The floor: YCbCr planes decoded and converted into one frame, the frame
// copied into tiles of 256 as the head image holds them, and the tiles
// copied into the host's buffer. Every buffer is made once. Counter
// same_bytes_as_entry: 1 when the host's bytes equal the entry's.
void BM_Floor(benchmark::State& state, int megapixels) {
  const int scale = static_cast<int>(state.range(0));
  const Picture& picture = TestPicture(megapixels);
  std::vector<uint8_t> frame;
  int w = 0, h = 0;
  if (picture.jpeg.empty() || !LibjpegDecode(picture.jpeg, scale, true, &frame, &w, &h)) {
    state.SkipWithError("libjpeg decode failed");
    return;
  }
  const int tile = 256, tileRowBytes = (tile * 3 + 3) & ~3;
  const int columns = (w + tile - 1) / tile, rows = (h + tile - 1) / tile;
  std::vector<uint8_t> tiles(static_cast<size_t>(columns) * rows * tileRowBytes * tile);
  std::vector<uint8_t> host(static_cast<size_t>(w) * h * 3);
  const size_t stride = static_cast<size_t>(w) * 3;
  auto copy = [&](bool intoTiles) {
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        uint8_t* t = tiles.data() + (static_cast<size_t>(r) * columns + c) * tileRowBytes * tile;
        const int x = c * tile, cw = std::min(tile, w - x) * 3;
        for (int y = r * tile; y < std::min(h, (r + 1) * tile); ++y, t += tileRowBytes) {
          uint8_t* f = (intoTiles ? frame.data() : host.data()) + y * stride + x * 3;
          if (intoTiles) {
            std::memcpy(t, f, cw);
          } else {
            std::memcpy(f, t, cw);
          }
        }
      }
    }
  };
  std::vector<double>& times = Times()[Key("floor", megapixels, scale)];
  for (auto _ : state) {
    Stopwatch watch;
    const bool ok = LibjpegDecode(picture.jpeg, scale, true, &frame, &w, &h);
    copy(true);
    copy(false);
    times.push_back(watch.Ms());
    if (!ok) {
      state.SkipWithError("libjpeg decode failed");
      break;
    }
    benchmark::DoNotOptimize(host.data());
  }
  // The floor does the road's work: its bytes are those the entry delivers.
  Library library;
  HostBuffer delivered;
  if (library.Ok() && EntryDecode(picture, static_cast<uint32_t>(scale), false, &delivered).empty()) {
    state.counters["same_bytes_as_entry"] =
        delivered.written == host.size() && std::memcmp(delivered.bytes.get(), host.data(), host.size()) == 0;
  }
  SetRate(state, picture);
}

// libjpeg-turbo and LittleCMS back to back: the RGB frame converted from the
// embedded profile to the library's sRGB profile (perceptual, 8 bits), by a
// transform made once.
void BM_LibjpegLcms(benchmark::State& state, int megapixels) {
  const Picture& picture = TestPicture(megapixels, true);
  const std::vector<uint8_t> adobe = ReadFile(kAdobeProfile);
  if (picture.path.empty() || adobe.empty()) {
    state.SkipWithError("no Adobe-compatible profile");
    return;
  }
  cmsHPROFILE in = zrtest::OpenReferenceProfile(adobe);
  cmsHPROFILE out = cmsOpenProfileFromFile(kSrgbProfile, "r");
  cmsHTRANSFORM transform =
      in && out ? cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_PERCEPTUAL, 0) : nullptr;
  std::vector<uint8_t> frame, converted;
  int w = 0, h = 0;
  if (!transform || !LibjpegDecode(picture.jpeg, 1, false, &frame, &w, &h)) {
    state.SkipWithError("LittleCMS transform or libjpeg decode failed");
  } else {
    converted.resize(frame.size());
    std::vector<double>& times = Times()[Key("libjpeg-turbo + LittleCMS", megapixels, 1)];
    for (auto _ : state) {
      Stopwatch watch;
      const bool ok = LibjpegDecode(picture.jpeg, 1, false, &frame, &w, &h);
      cmsDoTransform(transform, frame.data(), converted.data(), static_cast<cmsUInt32Number>(w) * h);
      times.push_back(watch.Ms());
      if (!ok) {
        state.SkipWithError("libjpeg decode failed");
        break;
      }
      benchmark::DoNotOptimize(converted.data());
    }
    SetRate(state, picture);
  }
  if (transform) cmsDeleteTransform(transform);
  if (in) cmsCloseProfile(in);
  if (out) cmsCloseProfile(out);
}

// The ratios of this run, printed when the program ends.
struct RatioTable {
  ~RatioTable() {
    const std::map<std::string, std::vector<double>>& t = Times();
    if (t.empty()) return;
    std::printf("\nRatios of median times in this run (target in brackets):\n");
    auto line = [&](const std::string& a, const std::string& b, const char* target) {
      const auto ia = t.find(a), ib = t.find(b);
      if (ia == t.end() || ib == t.end()) return;
      const double ma = Median(ia->second), mb = Median(ib->second);
      if (mb <= 0) return;
      std::printf("  %-34s / %-34s %5.2f  (%.1f / %.1f ms) %s\n", a.c_str(), b.c_str(), ma / mb, ma, mb, target);
    };
    for (int mp : {12, 24}) {
      for (int scale : {1, 8}) {
        line(Key("entry", mp, scale), Key("floor", mp, scale), "[<= 1.05]");
        line(Key("entry", mp, scale), Key("libjpeg-turbo", mp, scale), "");
        line(Key("floor", mp, scale), Key("libjpeg-turbo", mp, scale), "");
      }
      line(Key("entry, colour-managed", mp, 1), Key("libjpeg-turbo + LittleCMS", mp, 1), "[<= 0.90]");
    }
  }
} ratioTable;

}  // namespace

#define MS ->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK_CAPTURE(BM_Entry, 12MP, 12, false)->Arg(1)->Arg(8) MS;
BENCHMARK_CAPTURE(BM_Floor, 12MP, 12)->Arg(1)->Arg(8) MS;
BENCHMARK_CAPTURE(BM_Libjpeg, 12MP, 12)->Arg(1)->Arg(8) MS;
BENCHMARK_CAPTURE(BM_Entry, 24MP, 24, false)->Arg(1)->Arg(8) MS;
BENCHMARK_CAPTURE(BM_Floor, 24MP, 24)->Arg(1)->Arg(8) MS;
BENCHMARK_CAPTURE(BM_Libjpeg, 24MP, 24)->Arg(1)->Arg(8) MS;
BENCHMARK_CAPTURE(BM_Entry, 12MP_colour_managed, 12, true)->Arg(1) MS;
BENCHMARK_CAPTURE(BM_LibjpegLcms, 12MP, 12) MS;
BENCHMARK(BM_EntryBudget16) MS;

// Run with kCyclesArgument, the program is the host process of the memory
// counters.
int main(int argc, char** argv) {
  if (argc == 8 && std::strcmp(argv[1], kCyclesArgument) == 0) return RunHostCycles(argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
