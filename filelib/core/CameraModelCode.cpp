#include "filelib/core/CameraModelCode.h"

#include <cstring>

#include "filelib/core/IZrImageInfo.h"
#include "filelib/core/ZrAsciiCase.h"

namespace {

struct ModelRow {
  const char* text;
  uint32_t code;
};

const ModelRow kBodies[] = {
    {"ZERIN R7 ", 257}, {"ZERIN R7S", 258},   {"ZERIN R7Q", 259}, {"ZERIN R500 ", 1025},
    {"ZERIN T26  ", 260}, {"ZERIN R8S", 260}, {"P8100", 513},     {"P8410", 514},
};

const ModelRow kOthers[] = {
    {"PV  ", 512},
    {"Zerin SUPER VELMAR 3100 HX", 4097},
    {"Zerin VELMAR 2 HX", 4098},
    {"Zerin SUPER VELMAR 6100 HX", 4099},
    {"Zerin SUPER VELMAR 4100 HX", 4100},
    {"Zerin VELMAR 3 HX", 4101},
    {"Zerin SUPER VELMAR 7100 HX", 4102},
};

}  // namespace

uint32_t CameraModelCodeOfText(const char* model) {
  for (const ModelRow& row : kBodies) {
    if (ZrEqualNoCase(model, row.text)) return row.code;
  }
  if (model[0] == 'P' && model[1] >= '0' && model[1] <= '9') return 512;
  for (const ModelRow& row : kOthers) {
    if (ZrEqualNoCase(model, row.text)) return row.code;
  }
  return 0;
}

uint32_t CameraModelCode(const IZrImageInfo* store) {
  if (!store) return 0;
  // One byte beyond what is read keeps a Model of exactly 256 bytes terminated.
  char model[257];
  std::memset(model, 0, sizeof model);
  IPlavexError* err = store->GetValue(0x0110, 2, 256, model, 0);
  if (err) {
    err->Release();
    return 0;
  }
  return CameraModelCodeOfText(model);
}
