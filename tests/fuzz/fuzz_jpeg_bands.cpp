// The JPEG reader's main image on both of its roads: in order through the
// PICTools stand-in, and on demand through the reader's own baseline decoder
// (the whole image first, then bands in the order the input's last bytes
// give), at the scale the last byte gives; both forms of the transforms and
// conversions, as the last byte chooses.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "readers/CZrJpegReader.h"
#include "zrwin/windows.h"

using namespace zrfuzz;

namespace {

// Pixels a main image may have to be decoded: larger ones cost only time.
const uint64_t kPixelCap = 1024 * 1024;

// The main image at scale, in order or on demand.
void Decode(const uint8_t* data, size_t size, uint32_t scale, bool inOrder, const uint8_t* order, size_t orders) {
  InputStream input(data, size);
  if (!input.get()) return;
  CZrJpegReader reader(input.get(), nullptr);
  if (Code(reader.Open()) != 0) return;
  if (static_cast<uint64_t>(reader.GetWidth()) * reader.GetHeight() > kPixelCap) return;
  Image image;
  if (!image.get() || Code(reader.BeginDecodeScaled(image.get(), scale, nullptr)) != 0) return;
  if (inOrder) {
    for (int guard = 0; guard < 100000 && !reader.IsDecodeDone(); ++guard) {
      if (Code(reader.DecodeBand()) != 0) break;
    }
    return;
  }
  const uint32_t rows = reader.GetBandRows();
  if (rows == 0) return;
  const uint32_t bands = (reader.GetHeight() / scale + rows - 1) / rows;
  Code(reader.DecodeBandAt(0));
  for (size_t i = 0; i < orders && bands; ++i) Code(reader.DecodeBandAt(static_cast<int32_t>(order[i] % bands)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1u << 20)) return 0;
  const uint8_t control = data[size - 1];
  const uint32_t scale = 1u << (control & 3);
  zrwin::SetPlainFormsForTest((control & 4) != 0);
  // The band order: up to eight bytes before the control byte.
  const size_t orders = size - 1 < 8 ? size - 1 : 8;
  Decode(data, size, scale, (control & 8) != 0, data + size - 1 - orders, orders);
  zrwin::SetPlainFormsForTest(false);
  return 0;
}
