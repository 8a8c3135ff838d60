// Author extraction and cleaning on an arbitrary header with an arbitrary
// alias table: the first 128 bytes of the input are the image header, the
// rest is pixo.def. The cleaned name must be a usable directory name of at
// most eight bytes, and nothing may read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "author/author_tags.h"
#include "author/clean_name.h"
#include "config/read_config.h"
#include "fuzz_run_state.h"
#include "platform/memory_dos.h"
#include "state/run_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view header = input.substr(0, 128);
  std::string_view def = input.size() > 128 ? input.substr(128) : std::string_view();

  pixo::MemoryDos dos;
  dos.AddFile("C:\\PIXO\\PIXO.DEF", std::string("*MAG=V.EXE\r\n") + std::string(def));
  dos.SetProgramPath("C:\\PIXO\\PIXO.EXE");
  dos.SetCurrentDir("C:\\WORK");
  pixo::RunState* rs = &pixo::FreshRunState(&dos);
  rs->ProgramDir = "C:\\PIXO\\";
  try {
    pixo::ReadConfig(*rs);
  } catch (const pixo::ProcessExit&) {
    return 0;
  }
  pixo::Text<79> author;
  if (!pixo::FindAuthorText(header, &author)) return 0;
  rs->UserName = author;
  try {
    pixo::CleanAuthorName(*rs);
    pixo::ApplyEtcFallback(*rs);
  } catch (const pixo::ProcessExit&) {
    return 0;
  }
  if (rs->UserName.Length() > 79) __builtin_trap();
  return 0;
}
