#include "temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace test_support {

std::string TempBase() {
  for (const char* name : {"PIXO_TEST_TMP", "TMPDIR"}) {
    const char* base = std::getenv(name);
    if (base && *base) return base;
  }
  return "/tmp";
}

TempDir::TempDir() {
  std::string pattern = TempBase() + "/pixo-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make the directory " + pattern);
  root_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only directories left by a test must not stop the removal.
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0755);
  }
  fs::remove_all(root_, ec);
}

std::string TempDir::Path(std::string_view rel) const {
  return rel.empty() ? root_ : root_ + "/" + std::string(rel);
}

std::string TempDir::Write(std::string_view rel, std::string_view bytes) const {
  std::string path = Path(rel);
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f.flush()) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string TempDir::WriteBytes(std::string_view rel, const std::vector<uint8_t>& bytes) const {
  return Write(rel, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string TempDir::MakeDir(std::string_view rel) const {
  std::string path = Path(rel);
  fs::create_directories(path);
  return path;
}

std::string TempDir::Read(std::string_view rel) const {
  return ReadFile(Path(rel));
}

bool TempDir::Exists(std::string_view rel) const {
  struct stat st;
  return lstat(Path(rel).c_str(), &st) == 0;
}

std::string ReadFile(const std::string& path) {
  // Whole blocks at a time: tests read images of tens of megabytes and
  // installed programs, which a character at a time makes take seconds in
  // a sanitizer build.
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char block[1 << 16];
  for (;;) {
    ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(block, static_cast<size_t>(n));
  }
  close(fd);
  return bytes;
}

void SetModificationTime(const std::string& path, time_t when) {
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    throw std::runtime_error("cannot set the times of " + path);
  }
}

const std::string& ProcessTempDir() {
  static const TempDir dir;
  static const std::string path = dir.Path();
  return path;
}

}  // namespace test_support
