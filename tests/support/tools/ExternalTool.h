// Running the independent Debian tools that judge the library's results
// (exiftool, netpbm, ImageMagick, djpeg): their output and exit code.
#pragma once
#include <map>
#include <string>

namespace zrtest {

struct ToolRun {
  std::string out;
  int exitCode = -1;
};
// Runs command through the shell and collects its standard output.
ToolRun RunTool(const std::string& command);
// True when the named program is on the PATH.
bool HaveTool(const std::string& program);
// exiftool's "-Group:Tag=value" lines (-args -n -G1) as a map; empty on failure.
std::map<std::string, std::string> ExiftoolTags(const std::string& path, const std::string& options = "");

}  // namespace zrtest
