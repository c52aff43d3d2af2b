#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace iccgen {

// The profiles of the standard profile folder, each as the bytes of its file.
class StandardProfiles {
public:
    struct File {
        std::string name;
        std::vector<uint8_t> bytes;
    };

    static std::vector<File> All();

    static std::vector<uint8_t> Srgb();
    static std::vector<uint8_t> AdobeCompatible();
    static std::vector<uint8_t> Ntsc1953();
    static std::vector<uint8_t> GrayGamma22();
    static std::vector<uint8_t> Cmyk();
    static std::vector<uint8_t> LabIdentity();
    static std::vector<uint8_t> LchIdentity();
    static std::vector<uint8_t> CameraBase();
    static std::vector<uint8_t> CameraStoredR7();

    // Bytes from the camera profiles' 'wtpt' tag to the end of the file: the
    // part that the camera profile builder copies after its own texts.
    static const uint32_t kCameraTailSize = 221528;
    // Byte size of the stored first-family camera profile.
    static const uint32_t kStoredCameraSize = 221848;
};

} // namespace iccgen
