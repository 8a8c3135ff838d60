// PIXOVIEW.EXE: shows MAG and PI pictures on the terminal and returns at
// once; without a terminal, or for one that wants plain text, it prints a
// one-line summary of each; with --png it converts instead.

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap_font.h"
#include "display_options.h"
#include "load_picture.h"
#include "platform/terminal_text.h"
#include "png_target.h"
#include "png_writer.h"
#include "sheet_entries.h"
#include "sheet_png.h"
#include "sheet_terminal.h"
#include "sheet_tiles.h"
#include "summary.h"
#include "terminal_display.h"

namespace {

constexpr const char kProgram[] = "PIXOVIEW.EXE";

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
               "  --sheet         show every FILE, and the MAG, PI and FAR files of every\n"
               "                  directory given, as one sheet of thumbnails, with each\n"
               "                  file's name and author under it, a page at a time;\n"
               "                  --size then bounds the sheet and its pages\n"
               "  --columns N     thumbnails in a row of the sheet (default: as many of %d\n"
               "                  columns as the terminal holds, or %d in a PNG)\n"
               "  --all           the whole sheet at once, without pages\n"
               "  --folder        a FILE stands for the directory that holds it, as in the\n"
               "                  viewer line *MAG=PIXOVIEW.EXE --sheet --folder of pixo.def\n"
               "  --sheet --png OUT.png\n"
               "                  write the sheet as one PNG file and show nothing\n"
               "  --help          show this text\n"
               "--png replaces no file but a PNG file that it wrote itself, never an input,\n"
               "and writes through no symbolic link.\n",
               kProgram, pixoview::kFreeLines, pixoview::kTileCells, pixoview::kPngSheetColumns);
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

int FailOutput(const std::string& reason) {
  std::fprintf(stderr, "%s: %s\n", kProgram, Printable(reason).c_str());
  return kStatusBadImage;
}

bool ParseColumns(const std::string& text, int* columns) {
  const char* end = text.data() + text.size();
  auto [stop, err] = std::from_chars(text.data(), end, *columns);
  return !text.empty() && text[0] != '+' && err == std::errc() && stop == end && *columns >= 1 &&
         *columns <= pixoview::kMaxCells;
}

// Writes one PNG through its checked target: write fills the file.
template <typename Write>
int WriteChecked(const std::string& png_path, const std::vector<std::string>& inputs, Write write) {
  pixoview::PngTarget target(png_path);
  std::string error;
  if (!target.Check(inputs, &error)) return FailOutput(error);
  FILE* file = target.Create(&error);
  if (file == nullptr) return FailOutput(error);
  if (!write(file, &error)) return FailOutput("cannot write " + png_path + ": " + error);
  if (!target.Place(&error)) return FailOutput(error);
  return 0;
}

struct SheetRequest {
  std::vector<std::string> args;
  std::string png_path;
  int columns = 0;
  bool all = false;
  bool folders = false;
  pixoview::DisplayOptions display;
};

int ShowSheet(const SheetRequest& request, bool draw) {
  std::vector<std::string> errors;
  const std::vector<pixoview::SheetEntry> entries =
      pixoview::CollectSheetEntries(request.args, request.folders, &errors);
  int status = 0;
  for (const std::string& e : errors) status = FailOutput(e);
  if (entries.empty()) return FailOutput("no MAG, PI or FAR files to show");
  const auto report = [&](const pixoview::Tile& tile) {
    if (!tile.shown) status = Fail(tile.path, tile.error);
  };
  const pixoview::TextOutput form = pixoview::TextOutputForLocale();

  if (!request.png_path.empty()) {
    std::vector<std::string> inputs(request.args);
    for (const pixoview::SheetEntry& e : entries) inputs.push_back(e.path);
    pixoview::BitmapFont font;
    std::string error;
    if (!font.Load(PIXOVIEW_FONT, &error)) return FailOutput(error);
    const int columns = request.columns > 0 ? request.columns : pixoview::kPngSheetColumns;
    const int written = WriteChecked(request.png_path, inputs, [&](FILE* file, std::string* e) {
      pixoview::TileMaker maker(entries, pixoview::PngSheetLayout::kBox, form);
      return pixoview::WriteSheetPng(maker, columns, font, report, file, e);
    });
    return written != 0 ? written : status;
  }

  if (!draw) {
    pixoview::TileMaker maker(entries, pixoview::Extent{}, form);
    for (size_t i = 0; i < maker.Count(); ++i) {
      const pixoview::Tile tile = maker.Next();
      report(tile);
      if (!tile.shown) continue;
      if (std::printf("%s: %s\n", Printable(tile.name).c_str(), tile.summary.c_str()) < 0 ||
          std::fflush(stdout) != 0)
        return Fail(tile.path, "cannot write the summary");
    }
    return status;
  }

  pixoview::TerminalDisplay display(request.display, STDOUT_FILENO);
  const pixoview::TerminalDisplay::Geometry g = display.TerminalGeometry();
  const int width = request.display.cols > 0 ? request.display.cols : g.cols;
  const int height =
      request.display.rows > 0 ? request.display.rows : std::max(1, g.rows - pixoview::kFreeLines);
  const pixoview::TerminalSheetLayout layout = pixoview::TerminalSheetLayout::For(
      width, height, g.cell_width, g.cell_height, request.columns);
  // Keys between pages come from the terminal itself, whatever standard
  // input is.
  const int keys = open("/dev/tty", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  pixoview::TerminalSheetOptions options;
  options.all = request.all;
  options.form = form;
  std::string error;
  pixoview::TileMaker maker(entries, layout.box, form);
  const bool shown =
      pixoview::ShowSheetOnTerminal(maker, layout, display, options, keys, report, stdout, &error);
  if (keys >= 0) close(keys);
  if (!shown) return FailOutput(error);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  SheetRequest request;
  bool sheet = false;
  std::string& png_path = request.png_path;
  std::vector<std::string>& paths = request.args;
  pixoview::DisplayOptions& display = request.display;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool takes_value = arg == "--png" || arg == "--format" || arg == "--size" ||
                             arg == "--colors" || arg == "--columns";
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      paths.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--help") {
      PrintUsage(stdout);
      return 0;
    } else if (arg == "--sheet") {
      sheet = true;
    } else if (arg == "--all") {
      request.all = true;
    } else if (arg == "--folder") {
      request.folders = true;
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
      } else if (arg == "--columns" && !ParseColumns(value, &request.columns)) {
        return UsageError("--columns is a count from 1 to " + std::to_string(pixoview::kMaxCells) +
                          ", not " + Printable(value));
      }
    }
  }
  if (paths.empty()) {
    PrintUsage(stderr);
    return kStatusUsage;
  }
  if (!sheet && (request.columns > 0 || request.all || request.folders))
    return UsageError("--columns, --all and --folder are for --sheet");

  // Escapes only for a terminal that wants them, or when the options ask
  // for a form of drawing themselves.
  const bool chosen =
      display.format != pixoview::Format::kAuto || display.colors != pixoview::Colors::kAuto;
  const bool draw =
      isatty(STDOUT_FILENO) &&
      (chosen || !pixoview::PlainTextWanted(std::getenv("TERM"), std::getenv("NO_COLOR")));
  if (sheet) return ShowSheet(request, draw);

  if (!png_path.empty()) {
    if (paths.size() > 1) return UsageError("--png takes one file");
    pixoview::Image image;
    std::string error;
    if (!pixoview::LoadPicture(paths[0], &image, &error)) return Fail(paths[0], error);
    return WriteChecked(png_path, paths, [&](FILE* file, std::string* e) {
      return pixoview::WritePng(image, file, e);
    });
  }

  std::unique_ptr<pixoview::TerminalDisplay> terminal;
  if (draw) terminal = std::make_unique<pixoview::TerminalDisplay>(display, STDOUT_FILENO);

  int status = 0;
  for (const std::string& path : paths) {
    pixoview::Image image;
    std::string error;
    if (!pixoview::LoadPicture(path, &image, &error)) {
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
