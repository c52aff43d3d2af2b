// Writes the standard profile folder: iccgen <folder>.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "StandardProfiles.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <profile folder>\n", argv[0]);
        return 2;
    }
    try {
        const fs::path folder(argv[1]);
        fs::create_directories(folder);
        // The first failure ends the loop through the catch below, with status 1; files already
        // renamed stay in place.
        for (const auto& file : iccgen::StandardProfiles::All()) {
            // Write beside the target and rename, so a reader never sees half a file.
            const fs::path target = folder / file.name;
            // The temporary file sits in the target's own folder, so the rename stays within one
            // directory.
            const fs::path temp = folder / (file.name + ".tmp");
            {
                std::ofstream out(temp, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(file.bytes.data()),
                          static_cast<std::streamsize>(file.bytes.size()));
                // Closing flushes the buffer, so a write error that surfaces only then still fails
                // the test below. The file is also closed before it is renamed.
                out.close();
                if (!out)
                    throw std::runtime_error("cannot write " + temp.string());
            }
            fs::rename(temp, target);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "iccgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
