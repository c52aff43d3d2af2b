// Windows-style paths to the paths of this system. Every file service of the
// stand-in goes through this; platform code outside it that must open a path
// the library gave it uses it too.
#pragma once
#include <string>

namespace zrwin {

// Turns '\' into '/'. Where the resulting path does not exist, its last
// component is looked up case-insensitively in its folder (the exact name
// first, then the first match in byte order); without a match the converted
// path is returned, so that new files can be created under it.
std::string NativePath(const char* windowsPath);

}  // namespace zrwin
