// A scratch folder for one test, removed with its files at the end.
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class TempDir {
 public:
  TempDir() {
    char templ[] = "/tmp/zrwin-test-XXXXXX";
    const char* made = ::mkdtemp(templ);
    m_path = made != nullptr ? made : "";
  }
  ~TempDir() { RemoveTree(m_path); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Native path of the folder, without a trailing separator.
  const std::string& Path() const { return m_path; }
  // The folder with backslashes, as the library writes paths.
  std::string WinPath() const {
    std::string p = m_path;
    for (char& c : p) {
      if (c == '/') c = '\\';
    }
    return p;
  }
  // Writes a file in the folder and returns its native path.
  std::string Write(const std::string& name, const std::string& content) const {
    const std::string path = m_path + "/" + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(content.data(), 1, content.size(), f);
      std::fclose(f);
    }
    return path;
  }
  static bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

 private:
  static void RemoveTree(const std::string& path) {
    if (path.empty()) return;
    if (DIR* dir = ::opendir(path.c_str())) {
      while (struct dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string child = path + "/" + name;
        struct stat st;
        if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
          RemoveTree(child);
        } else {
          ::unlink(child.c_str());
        }
      }
      ::closedir(dir);
    }
    ::rmdir(path.c_str());
  }

  std::string m_path;
};
