/*
 * Runs programs through the shell with popen and captures their standard output; the other two
 * functions build a command line, call RunTool and judge or parse what it printed.
 */
#include "support/tools/ExternalTool.h"

#include <cstdio>

namespace zrtest {

ToolRun RunTool(const std::string& command) {
  ToolRun run;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) run.out.append(buffer, n);
  // pclose returns the wait status, zero for an exit with code 0.
  run.exitCode = pclose(p);
  return run;
}

bool HaveTool(const std::string& program) {
  return RunTool("command -v " + program + " >/dev/null 2>&1 && echo yes").out == "yes\n";
}

std::map<std::string, std::string> ExiftoolTags(const std::string& path, const std::string& options) {
  std::map<std::string, std::string> tags;
  ToolRun run = RunTool("exiftool -args -n -G1 " + options + " '" + path + "' 2>/dev/null");
  if (run.exitCode != 0) return tags;
  size_t start = 0;
  while (start < run.out.size()) {
    size_t end = run.out.find('\n', start);
    if (end == std::string::npos) end = run.out.size();
    const std::string line = run.out.substr(start, end - start);
    // The first equals sign ends the key, so values may contain more: -IFD0:Make=a=b gives
    // IFD0:Make and a=b.
    const size_t eq = line.find('=');
    if (line.size() > 1 && line[0] == '-' && eq != std::string::npos) {
      tags[line.substr(1, eq - 1)] = line.substr(eq + 1);
    }
    start = end + 1;
  }
  return tags;
}

}  // namespace zrtest
