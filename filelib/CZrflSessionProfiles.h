// The ICC profiles of a session delivered without a development chain:
// the source profile the pixels are converted from, the image profile of
// the delivered data, and the CMYK and grey profiles. Chosen from the
// camera's colour mode or the profiles embedded in the file, which are
// copied to temporary files numbered from the session's handle on, held
// while the session lives and deleted at close.
#pragma once
#include <cstdint>
#include <string>

#include "filelib/core/CZrClaimedFile.h"
#include "filelib/core/ZrflResult.h"
#include "filelib/ZrflSessionView.h"

class CZrImageInfo;

class CZrflSessionProfiles {
 public:
  enum : uint32_t { kPathBytes = ZrflSessionView::kPathBytes };

  CZrflSessionProfiles();

  // Fills the four paths; 6 without a profile folder (the image, source and
  // CMYK paths are then cleared).
  ZrflResult ChooseInputProfile(const ZrflSessionView& view);
  // The source profile of a camera body: folder (ending in a backslash)
  // joined with the colour mode's profile; empty when it would not fit.
  std::string GetCameraBodyProfile(const ZrflSessionView& view, const char* folder) const;
  // Copies the embedded profile (input: key 0x80E02, else the file's ICC
  // profile) into folder (null: the profile folder) as a temporary file of
  // the session, the first of the handle's number and those after it that
  // no other session of any process holds; on success it becomes the source
  // (input) or image profile. A failed write is silent and leaves no file.
  void WriteEmbeddedProfiles(const ZrflSessionView& view, const char* folder, bool input);
  // Deletes the session's temporary profile files (the generated one when
  // no session holds it, and the embedded copies); the source and image
  // paths that named a copy become empty.
  void DeleteTempFiles();

  // Whether every copy the session holds is still at its path: a copy
  // deleted behind the library's back leaves a name that another session
  // may have claimed since.
  bool TempFilesIntact() const;

  const char* GetSourceProfile() const { return m_source; }
  const char* GetImageProfile() const { return m_image; }
  const char* GetCmykProfile() const { return m_cmyk; }
  const char* GetGreyProfile() const { return m_grey; }
  bool IsEmbeddedInputWritten() const { return m_inputWritten; }
  bool IsEmbeddedImageWritten() const { return m_imageWritten; }
  // Sets the source profile; false (unchanged) when the path does not fit.
  bool SetSourceProfile(const char* path);
  // Sets the image profile likewise (the development pipeline's output
  // profile for raw files and files with development settings).
  bool SetImageProfile(const char* path);

  // out = folder followed by name; false (out empty) when the result does
  // not fit its 260 bytes.
  static bool JoinProfilePath(char (&out)[kPathBytes], const char* folder, const std::string& name);

 private:
  static bool Store(char (&field)[kPathBytes], const char* path);

  char m_source[kPathBytes];
  char m_image[kPathBytes];
  char m_cmyk[kPathBytes];
  char m_grey[kPathBytes];
  bool m_inputWritten = false;
  bool m_imageWritten = false;
  CZrClaimedFile m_inputCopy;
  CZrClaimedFile m_imageCopy;
};
