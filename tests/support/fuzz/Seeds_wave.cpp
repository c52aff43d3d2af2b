// Seeds of the RIFF/WAVE reader: memos with INFO and exif lists before and
// after the samples, another list type and an odd-length text.
#include <cstdint>
#include <vector>

#include "support/formats/WaveFixture.h"

namespace zrfuzz {

std::vector<std::vector<uint8_t>> Seeds_wave() {
  using namespace wavefix;
  std::vector<std::vector<uint8_t>> out;
  out.push_back(Riff({Format(), List("INFO", {Text("INAM", "Memo"), Text("IART", "Walker", false)}), Samples(40),
                      List("exif", {Text("ever", "0210", false), Text("erel", "DSCN0001.JPG"),
                                    Text("etim", "2003:05:07 09:03:01"), Text("ecor", "ZERIN"), Text("emdl", "Q")})}));
  out.push_back(Riff({List("adtl", {Text("labl", "x")}), Format(), Samples(7),
                      List("INFO", {Text("ICMT", "odd"), Text("ICOP", "(c)"), Text("ICRD", "2003")})}));
  out.push_back(Riff({Format(), Samples(16)}));
  return out;
}

}  // namespace zrfuzz
