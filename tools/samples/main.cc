// make-samples: writes the sample collection into a directory and, when a
// second path is given, the pixo.def to sort it with.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "collection.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || argv[1][0] == '-') {
    std::fputs(
        "usage: make-samples DIR [PIXO.DEF]\n"
        "Writes the sample MAG, PI and FAR images and LZH and ZIP archives into DIR\n"
        "(made when missing) and, when given, the pixo.def with their author groups.\n",
        argc == 2 && std::string(argv[1]) == "--help" ? stdout : stderr);
    return argc == 2 && std::string(argv[1]) == "--help" ? 0 : 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[1], ec);
  if (ec) {
    std::fprintf(stderr, "make-samples: %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  std::string error;
  if (!samples::WriteCollection(argv[1], &error)) {
    std::fprintf(stderr, "make-samples: %s\n", error.c_str());
    return 1;
  }
  if (argc == 3) {
    const std::string def = samples::CollectionDef();
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(def.data(), static_cast<std::streamsize>(def.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "make-samples: %s: cannot be written\n", argv[2]);
      return 1;
    }
  }
  return 0;
}
