// A JPEG held in memory opened the way a session opens it: memory stream,
// front end, metadata store and a head image the main image's decoding has
// begun into; the session view describes it.
#pragma once
#include <cstdint>
#include <vector>

#include "filelib/front/CZrImageFile.h"
#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/CZrMemoryStream.h"
#include "filelib/ZrflSessionView.h"
#include "plavex/Plavex.h"
#include "support/framework/PlavexTestImage.h"
#include "support/session/SessionFixture.h"

namespace sessiontest {

// Owns every object the view refers to. The view holds plain pointers, two of them to the members
// head and pending, so it is valid only while this object lives and stays where it is.
class OpenedFile {
 public:
  explicit OpenedFile(long tileSize = 64) : manager(zrtest::MakeManager(tileSize)) {}
  // Each pointer is tested because Open may have stopped at any step. The manager goes last, after
  // the head image it created.
  ~OpenedFile() {
    if (head) head->Destroy();
    if (file) {
      IPlavexError* err = file->Close();
      if (err) err->Release();
      file->Release();
    }
    if (stream) stream->Release();
    if (store) store->Release();
    if (manager) manager->Release();
  }
  // A copy would release the same objects twice, and its view would still point into the original.
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;

  // Opens bytes (kept here) and fills the view; false on any failure.
  bool Open(const std::vector<uint8_t>& data, uint32_t decodeScale = 1) {
    // The stream is given this member's bytes, so the caller's vector need not outlive the call.
    bytes = data;
    if (!manager || Fails(CZrMemoryStream::Create(&stream)) || Fails(stream->SetBuffer(bytes.data(), bytes.size())))
      return false;
    if (Fails(CZrImageInfo::Create(&store)) || Fails(CZrImageFile::Create(&file))) return false;
    if (Fails(file->Open(stream, store, 0, 0)) || Fails(file->Parse())) return false;
    if (Fails(manager->CreateImage(&head, IPlavexImage::kUsagePlain)) || !head) return false;
    // Decoding is only begun here, which is why pending starts as true in the view.
    if (Fails(file->BeginDecodeScaled(head, decodeScale, nullptr))) return false;
    long code = 0;
    if (Fails(head->GetColorSpace(&code))) return false;
    view.manager = manager;
    view.frontEnd = file;
    view.store = store;
    view.head = &head;
    view.decodePending = &pending;
    view.colourSpace = static_cast<uint32_t>(code);
    view.decodeScale = decodeScale;
    int32_t w = 0, h = 0;
    if (Fails(store->GetValue(kZrKeyWidth, kZrTypeInts, 4, &w, 0)) ||
        Fails(store->GetValue(kZrKeyHeight, kZrTypeInts, 4, &h, 0)))
      return false;
    view.nativeWidth = w;
    view.nativeHeight = h;
    // Rotation and mirroring are optional: a value of another size or none leaves the view's
    // default and is no failure, unlike a missing width or height.
    if (store->GetValueSize(kZrKeyRotation, 0) == 8 &&
        Fails(store->GetValue(kZrKeyRotation, kZrTypeDoubles, 8, &view.fileRotation, 0)))
      return false;
    int32_t mirror = 0;
    if (store->GetValueSize(kZrKeyMirror, 0) == 4 && !Fails(store->GetValue(kZrKeyMirror, kZrTypeInts, 4, &mirror, 0)))
      view.fileMirror = mirror == 1;
    return true;
  }

  // Turns an error object into a bool and releases it, so the chained conditions above leak
  // nothing and stop at the first failure.
  static bool Fails(IPlavexError* err) {
    if (!err) return false;
    err->Release();
    return true;
  }

  IPlavexManager* manager = nullptr;
  std::vector<uint8_t> bytes;
  CZrMemoryStream* stream = nullptr;
  CZrImageInfo* store = nullptr;
  CZrImageFile* file = nullptr;
  IPlavexImage* head = nullptr;
  bool pending = true;
  ZrflSessionView view;
};

// A host buffer with guard bytes after the part the host sized.
class GuardedBuffer {
 public:
  enum { kGuard = 64, kGuardByte = 0xA5 };
  // Guard bytes follow the size asked for, and the whole buffer starts with the guard value, so
  // Untouched can also prove that nothing was written at all.
  explicit GuardedBuffer(size_t size) : m_size(size), m_bytes(size + kGuard, kGuardByte) {}
  uint8_t* Data() { return m_bytes.data(); }
  size_t Size() const { return m_size; }
  bool GuardIntact() const {
    for (size_t i = m_size; i < m_bytes.size(); ++i)
      if (m_bytes[i] != kGuardByte) return false;
    return true;
  }
  bool Untouched() const {
    for (uint8_t b : m_bytes)
      if (b != kGuardByte) return false;
    return true;
  }
  sessionfix::Picture Picture(int width, int height, int channels) const {
    sessionfix::Picture p;
    p.width = width;
    p.height = height;
    p.channels = channels;
    // Takes tightly packed 8-bit rows from the start: 4 x 2 with 3 channels is 24 bytes. The
    // product must not exceed the buffer. The cast makes the multiplication run in size_t.
    p.pixels.assign(m_bytes.begin(), m_bytes.begin() + static_cast<long>(static_cast<size_t>(width) * height * channels));
    return p;
  }

 private:
  size_t m_size;
  std::vector<uint8_t> m_bytes;
};

}  // namespace sessiontest
