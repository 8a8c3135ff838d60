#include "load_picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "decode_image.h"

namespace pixoview {

namespace {

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* data, std::string* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  if (!ok) {
    *error = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    *error = "not a file";
    ok = false;
  } else if (st.st_size > kMaxFileSize) {
    *error = "too large for a MAG or PI image";
    ok = false;
  }
  if (ok) {
    data->resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < data->size()) {
      const ssize_t n = read(fd, data->data() + done, data->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        *error = n < 0 ? std::strerror(errno) : "file shrank while reading";
        ok = false;
        break;
      }
      done += static_cast<size_t>(n);
    }
  }
  close(fd);
  return ok;
}

}  // namespace

bool LoadPicture(const std::string& path, Image* image, std::string* error) {
  std::vector<uint8_t> data;
  return ReadWholeFile(path, &data, error) && DecodeImage(data, image, error);
}

}  // namespace pixoview
