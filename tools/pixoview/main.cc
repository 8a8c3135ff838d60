// PIXOVIEW.EXE: shows a MAG or PI picture on the terminal and returns at
// once; without a terminal it prints a one-line summary; with --png it
// converts instead.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "decode_image.h"
#include "png_writer.h"
#include "summary.h"
#include "terminal_display.h"

namespace {

constexpr const char kProgram[] = "PIXOVIEW.EXE";
// No MAG or PI picture of the largest size we accept comes near this.
constexpr off_t kMaxFileSize = 64 << 20;

constexpr int kStatusBadImage = 1;
constexpr int kStatusUsage = 2;

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "usage: %s [--png OUT.png] FILE\n"
               "Shows a MAG or PI picture in the terminal and returns at once.\n"
               "Without a terminal on standard output, prints one line: format, size,\n"
               "colours, author and comment.\n"
               "  --png OUT.png  write the picture as a PNG file and show nothing\n"
               "  --help         show this text\n",
               kProgram);
}

// A host path for a message line, control bytes escaped.
std::string Printable(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int Fail(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "%s: %s: %s\n", kProgram, Printable(path).c_str(), reason.c_str());
  return kStatusBadImage;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* data, std::string* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::string png_path, path;
  bool have_path = false, options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!options_done && arg == "--help") {
      PrintUsage(stdout);
      return 0;
    } else if (!options_done && arg == "--png") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s: --png needs a file name\n", kProgram);
        return kStatusUsage;
      }
      png_path = argv[++i];
    } else if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "%s: unknown option %s (try --help)\n", kProgram,
                   Printable(arg).c_str());
      return kStatusUsage;
    } else if (have_path) {
      std::fprintf(stderr, "%s: one file only (try --help)\n", kProgram);
      return kStatusUsage;
    } else {
      path = arg;
      have_path = true;
    }
  }
  if (!have_path) {
    PrintUsage(stderr);
    return kStatusUsage;
  }

  std::vector<uint8_t> data;
  std::string error;
  if (!ReadWholeFile(path, &data, &error)) return Fail(path, error);
  pixoview::Image image;
  if (!pixoview::DecodeImage(data, &image, &error)) return Fail(path, error);

  if (!png_path.empty()) {
    if (!pixoview::WritePng(image, png_path, &error)) return Fail(path, error);
    return 0;
  }
  if (isatty(STDOUT_FILENO)) {
    if (!pixoview::ShowInTerminal(image, STDOUT_FILENO, stdout, &error)) return Fail(path, error);
    return 0;
  }
  const std::string line = pixoview::SummaryLine(image, pixoview::TextOutputForLocale());
  if (std::printf("%s\n", line.c_str()) < 0 || std::fflush(stdout) != 0)
    return Fail(path, "cannot write the summary");
  return 0;
}
