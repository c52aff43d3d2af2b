/*
 * Builds JPEG metadata segments byte by byte and supplies simple pixel operations for expected
 * pictures. The segment makers fill a payload with the Put helpers and let Segment add marker and
 * length. Orient and Crop return new pictures and leave their input alone, and MaxDiff and
 * MeanDiff reduce a comparison to one number, with a negative value when there is nothing to
 * compare.
 */
#include "support/session/SessionFixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace sessionfix {

namespace {

// JPEG segment lengths are big-endian, while the TIFF structure below is little-endian, hence the
// two families of helpers.
void Put16(std::vector<uint8_t>* v, uint32_t x) {
  v->push_back(static_cast<uint8_t>(x >> 8));
  v->push_back(static_cast<uint8_t>(x));
}

void PutLe16(std::vector<uint8_t>* v, uint32_t x) {
  v->push_back(static_cast<uint8_t>(x));
  v->push_back(static_cast<uint8_t>(x >> 8));
}

void PutLe32(std::vector<uint8_t>* v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v->push_back(static_cast<uint8_t>(x >> (8 * i)));
}

std::vector<uint8_t> Segment(uint8_t marker, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> s = {0xFF, marker};
  // The length field counts its own two bytes, so a payload may have at most 65533 bytes.
  Put16(&s, static_cast<uint32_t>(payload.size() + 2));
  s.insert(s.end(), payload.begin(), payload.end());
  return s;
}

}  // namespace

std::vector<uint8_t> ExifOrientationSegment(int orientation) {
  std::vector<uint8_t> p = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0};
  // The only directory starts right behind the 8-byte TIFF header. With its count, one 12-byte
  // entry and the next link, the payload comes to 6 + 8 + 2 + 12 + 4 = 32 bytes.
  PutLe32(&p, 8);
  PutLe16(&p, 1);  // one entry
  PutLe16(&p, 0x0112);
  PutLe16(&p, 3);  // SHORT
  PutLe32(&p, 1);
  // A SHORT sits in the first two bytes of the four-byte value field; the zero written next fills
  // the rest.
  PutLe16(&p, static_cast<uint32_t>(orientation));
  PutLe16(&p, 0);
  PutLe32(&p, 0);  // no next IFD
  return Segment(0xE1, p);
}

std::vector<uint8_t> IccSegments(const std::vector<uint8_t>& profile) {
  const size_t chunk = 65519;
  // Rounds up: 65520 bytes make two chunks, the second of one byte, and an empty profile makes
  // none. Number and count are stored in one byte each, so 255 chunks are the limit.
  const size_t count = (profile.size() + chunk - 1) / chunk;
  std::vector<uint8_t> out;
  for (size_t i = 0; i < count; ++i) {
    std::vector<uint8_t> p = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
    p.push_back(static_cast<uint8_t>(i + 1));
    p.push_back(static_cast<uint8_t>(count));
    size_t end = std::min(profile.size(), (i + 1) * chunk);
    p.insert(p.end(), profile.begin() + static_cast<long>(i * chunk), profile.begin() + static_cast<long>(end));
    std::vector<uint8_t> s = Segment(0xE2, p);
    out.insert(out.end(), s.begin(), s.end());
  }
  return out;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened looks the same as an empty one.
  if (!in) return {};
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Picture Orient(const Picture& picture, bool flip, int angle) {
  const int w = picture.width, h = picture.height, c = picture.channels;
  const bool turned = angle == 90 || angle == 270;
  Picture out;
  out.width = turned ? h : w;
  out.height = turned ? w : h;
  out.channels = c;
  out.pixels.resize(picture.pixels.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The mirror is applied to the source column first and the rotation then uses mx; the other
      // order would give a different picture for 90 and 270.
      int mx = flip ? w - 1 - x : x;
      int ox = mx, oy = y;
      switch (angle) {
        // In a 3 x 2 picture turned by 90, the top left pixel goes to column 2 - 1 - 0 = 1, row 0,
        // the top right of the 2 x 3 result.
        case 90: ox = h - 1 - y; oy = mx; break;
        case 180: ox = w - 1 - mx; oy = h - 1 - y; break;
        case 270: ox = y; oy = w - 1 - mx; break;
        default: break;
      }
      const uint8_t* from = &picture.pixels[(static_cast<size_t>(y) * w + x) * c];
      uint8_t* to = &out.pixels[(static_cast<size_t>(oy) * out.width + ox) * c];
      for (int k = 0; k < c; ++k) to[k] = from[k];
    }
  }
  return out;
}

// right and bottom are exclusive: (1, 0, 3, 2) gives 2 x 2 pixels. The rectangle must lie within
// the picture, as nothing is clamped.
Picture Crop(const Picture& picture, int left, int top, int right, int bottom) {
  Picture out;
  out.width = right - left;
  out.height = bottom - top;
  out.channels = picture.channels;
  const size_t row = static_cast<size_t>(out.width) * out.channels;
  for (int y = top; y < bottom; ++y) {
    const uint8_t* from = &picture.pixels[(static_cast<size_t>(y) * picture.width + left) * picture.channels];
    out.pixels.insert(out.pixels.end(), from, from + row);
  }
  return out;
}

int MaxDiff(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.channels != b.channels || a.pixels.size() != b.pixels.size())
    return -1;
  int worst = 0;
  // The samples are promoted to int before subtracting, so a negative difference does not wrap.
  for (size_t i = 0; i < a.pixels.size(); ++i) worst = std::max(worst, std::abs(a.pixels[i] - b.pixels[i]));
  return worst;
}

double MeanDiff(const Picture& a, const Picture& b) {
  // Empty pictures are turned away here, which also keeps the division below from having a zero
  // count.
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return -1.0;
  double sum = 0.0;
  for (size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(a.pixels[i] - b.pixels[i]);
  return sum / static_cast<double>(a.pixels.size());
}

}  // namespace sessionfix
