// PIXOVIEW.EXE: shows MAG and PI pictures on the terminal and returns at
// once; without a terminal, or for one that wants plain text, it prints a
// one-line summary of each; with --png it converts instead.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decode_image.h"
#include "display_options.h"
#include "platform/terminal_text.h"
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
               "usage: %s [OPTION]... FILE...\n"
               "Shows MAG and PI pictures in the terminal, one after another, and returns at\n"
               "once. Without a terminal on standard output, or with TERM=dumb or NO_COLOR\n"
               "set, prints one line for each: format, size, colours, author and comment.\n"
               "  --format F      symbols, sixels, kitty or iterm (default: what the terminal\n"
               "                  database and the terminal itself say it can draw)\n"
               "  --size CxR      draw within C columns and R rows (default: the terminal\n"
               "                  less its last %d lines)\n"
               "  --colors N      none, 16, 256 or full (default: what the terminal has)\n"
               "  --png OUT.png   write the one FILE as a PNG file and show nothing\n"
               "  --help          show this text\n",
               kProgram, pixoview::kFreeLines);
}

int UsageError(const std::string& text) {
  std::fprintf(stderr, "%s: %s (try --help)\n", kProgram, text.c_str());
  return kStatusUsage;
}

// A host path for a message line, control characters (C0, DEL, C1) escaped.
std::string Printable(const std::string& path) {
  return pixo::TerminalSafe(path, false, pixo::kLowerHex);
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

// Reads and decodes one file; false, with the reason, when it is no picture.
bool LoadPicture(const std::string& path, pixoview::Image* image, std::string* error) {
  std::vector<uint8_t> data;
  return ReadWholeFile(path, &data, error) && pixoview::DecodeImage(data, image, error);
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::string png_path;
  std::vector<std::string> paths;
  pixoview::DisplayOptions display;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool takes_value =
        arg == "--png" || arg == "--format" || arg == "--size" || arg == "--colors";
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      paths.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--help") {
      PrintUsage(stdout);
      return 0;
    } else if (!takes_value) {
      return UsageError("unknown option " + Printable(arg));
    } else if (i + 1 >= argc) {
      return UsageError(arg + " needs a value");
    } else {
      const std::string value = argv[++i];
      if (arg == "--png") {
        png_path = value;
      } else if (arg == "--format" && !pixoview::ParseFormat(value, &display.format)) {
        return UsageError("--format is symbols, sixels, kitty or iterm, not " + Printable(value));
      } else if (arg == "--colors" && !pixoview::ParseColors(value, &display.colors)) {
        return UsageError("--colors is none, 16, 256 or full, not " + Printable(value));
      } else if (arg == "--size" && !pixoview::ParseSize(value, &display.cols, &display.rows)) {
        return UsageError("--size is COLSxROWS, each 1 to " + std::to_string(pixoview::kMaxCells) +
                          ", not " + Printable(value));
      }
    }
  }
  if (paths.empty()) {
    PrintUsage(stderr);
    return kStatusUsage;
  }

  if (!png_path.empty()) {
    if (paths.size() > 1) return UsageError("--png takes one file");
    pixoview::Image image;
    std::string error;
    if (!LoadPicture(paths[0], &image, &error) || !pixoview::WritePng(image, png_path, &error))
      return Fail(paths[0], error);
    return 0;
  }

  // Escapes only for a terminal that wants them, or when the options ask
  // for a form of drawing themselves.
  const bool chosen =
      display.format != pixoview::Format::kAuto || display.colors != pixoview::Colors::kAuto;
  const bool draw =
      isatty(STDOUT_FILENO) &&
      (chosen || !pixoview::PlainTextWanted(std::getenv("TERM"), std::getenv("NO_COLOR")));
  std::unique_ptr<pixoview::TerminalDisplay> terminal;
  if (draw) terminal = std::make_unique<pixoview::TerminalDisplay>(display, STDOUT_FILENO);

  int status = 0;
  for (const std::string& path : paths) {
    pixoview::Image image;
    std::string error;
    if (!LoadPicture(path, &image, &error)) {
      status = Fail(path, error);
      continue;
    }
    if (terminal) {
      if (!terminal->Show(image, stdout, &error)) return Fail(path, error);
      continue;
    }
    const std::string line = pixoview::SummaryLine(image, pixoview::TextOutputForLocale());
    if (std::printf("%s\n", line.c_str()) < 0 || std::fflush(stdout) != 0)
      return Fail(path, "cannot write the summary");
  }
  return status;
}
