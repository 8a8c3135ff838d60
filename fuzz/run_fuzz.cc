// A whole run of pixo, batch or filer, on the in-memory DOS over a set-up
// the input chooses: deep and Shift-JIS source directories, images whose
// authors are dots or too long, archives (stand-in listings that the fake
// archivers unpack), pixo.def lines, TMP, -d, -e, -m, -n, -a, the filer's
// keys, files already waiting at the destination. Every service call of the
// run is watched, and the run is a finding when
//   - a path (or a command tail) handed to a service is a text that was cut
//     to fit: the logic must refuse what does not fit, never cut it;
//   - a file or directory is deleted outside the work directory that is
//     neither one the run made nor a source whose deletion is allowed: the
//     filer's d without -n, or a source of which an identical copy stands
//     elsewhere (a copy in the work directory is none: it goes when the
//     work directory is cleaned); a tree is removed that is not the work
//     directory;
//   - the run does not end (a bound on its service calls).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_run_state.h"
#include "platform/dos_name.h"
#include "platform/memory_dos.h"
#include "platform/sjis.h"
#include "startup/collection.h"
#include "startup/finish_run.h"
#include "startup/startup.h"
#include "state/run_state.h"

namespace {

using pixo::MemoryDos;

struct Surveyed {};

// PIXO_RUN_SURVEY=1: each finding is printed and its run given up, so
// that one fuzzing run shows many kinds of finding.
MemoryDos* g_show = nullptr;

[[noreturn]] void Finding(const std::string& what) {
  if (g_show) {
    std::fprintf(stderr, "--- stdout\n%s--- stderr\n%s---\n", g_show->StdOut().c_str(),
                 g_show->StdErr().c_str());
  }
  std::fprintf(stderr, "finding: %s\n", what.c_str());
  static const bool survey = std::getenv("PIXO_RUN_SURVEY") != nullptr;
  if (survey) throw Surveyed{};
  __builtin_trap();
}

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
  template <typename T, size_t N>
  const T& Pick(const T (&table)[N]) {
    return table[Byte() % N];
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// --- Paths as the DOS sees them -------------------------------------------

std::vector<std::string> Components(std::string_view rest) {
  std::vector<std::string> parts;
  std::string part;
  for (size_t k = 0; k < rest.size(); ++k) {
    uint8_t b = static_cast<uint8_t>(rest[k]);
    if (pixo::IsSjisLeadByte(b) && k + 1 < rest.size()) {
      part += rest[k];
      part += rest[++k];
    } else if (b == '\\' || b == '/') {
      parts.push_back(part);
      part.clear();
    } else {
      part += rest[k];
    }
  }
  parts.push_back(part);
  return parts;
}

// The absolute upper-case form of a path, from the DOS's current drive and
// directories: "C:\TMP\$PIXO$\CAT.MAG".
std::string Canonical(MemoryDos& dos, std::string_view path) {
  char drive = dos.CurrentDrive();
  if (path.size() >= 2 && path[1] == ':' && !pixo::IsSjisLeadByte(path[0])) {
    drive = static_cast<char>(path[0] >= 'a' && path[0] <= 'z' ? path[0] - 32 : path[0]);
    path.remove_prefix(2);
  }
  std::vector<std::string> parts;
  if (path.empty() || (path[0] != '\\' && path[0] != '/')) {
    std::string current = dos.CurrentDirOf(drive);
    if (current.size() > 3) parts = Components(std::string_view(current).substr(3));
  }
  for (const std::string& part : Components(path)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    pixo::Text<12> name;
    parts.push_back(pixo::NormalizeDosName(part, &name)
                        ? std::string(pixo::DosUpperName(name.View()).View())
                        : part);
  }
  std::string out(1, drive);
  out += ":";
  for (const std::string& part : parts) out += "\\" + part;
  if (parts.empty()) out += "\\";
  return out;
}

bool Inside(const std::string& path, const std::string& dir) {
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
         path[dir.size()] == '\\';
}

// --- The watched run --------------------------------------------------------

// What texts of the logic had to cut since the run began.
std::set<std::string>& Cuts() {
  static std::set<std::string> cuts;
  return cuts;
}
bool g_in_service = false;  // the DOS's own texts are no business of the run

void OnTextCut(std::string_view kept) {
  if (!g_in_service && kept.size() >= 3) Cuts().insert(std::string(kept));
}

struct StepLimit {};

class WatchedDos : public MemoryDos {
 public:
  pixo::RunState* rs = nullptr;
  std::vector<char> drives;
  uint8_t last_key = 0;

  int FindFirst(std::string_view pattern, uint8_t mask, pixo::DosSearchHit* hit) override {
    Whole(pattern);
    return Call([&] { return MemoryDos::FindFirst(pattern, mask, hit); });
  }
  int FindNext(pixo::DosSearchHit* hit) override {
    return Call([&] { return MemoryDos::FindNext(hit); });
  }
  int GetAttr(std::string_view path, uint16_t* attr) override {
    Whole(path);
    return Call([&] { return MemoryDos::GetAttr(path, attr); });
  }
  int SetAttr(std::string_view path, uint16_t attr) override {
    Whole(path);
    return Call([&] { return MemoryDos::SetAttr(path, attr); });
  }
  int OpenRead(std::string_view path, pixo::DosHandle* handle) override {
    Whole(path);
    return Call([&] { return MemoryDos::OpenRead(path, handle); });
  }
  int Create(std::string_view path, pixo::DosHandle* handle) override {
    Whole(path);
    made_.insert(Canonical(*this, path));
    ++creates_since_key_;
    return Call([&] { return MemoryDos::Create(path, handle); });
  }
  int ChangeDir(std::string_view path) override {
    Whole(path);
    return Call([&] { return MemoryDos::ChangeDir(path); });
  }
  int MakeDir(std::string_view path) override {
    Whole(path);
    made_.insert(Canonical(*this, path));
    return Call([&] { return MemoryDos::MakeDir(path); });
  }
  int RemoveDir(std::string_view path) override {
    Whole(path);
    std::string at = Canonical(*this, path);
    if (!InWorkDir(at, true) && !made_.count(at) && IsDir(path)) {
      Finding("directory removed outside the work directory: " + at);
    }
    return Call([&] { return MemoryDos::RemoveDir(path); });
  }
  int DeleteFile(std::string_view path) override {
    Whole(path);
    std::string at = Canonical(*this, path);
    if (!InWorkDir(at, false) && !made_.count(at) && Exists(path) && !IsDir(path)) {
      // The filer's d deletes as asked; with -n it files first and needs
      // the copy, unless it filed nothing (an author -s does not ask for).
      bool asked = (last_key == 'd' || last_key == 'D') && rs->options.filer_mode &&
                   (!rs->options.file_by_author || creates_since_key_ == 0);
      if (!asked && !CopyElsewhere(at, Contents(path))) {
        Finding("source erased without a copy: " + at);
      }
    }
    return Call([&] { return MemoryDos::DeleteFile(path); });
  }
  int RemoveTree(std::string_view path) override {
    Whole(path);
    std::string at = Canonical(*this, path);
    if (!InWorkDir(at, true) && Exists(path))
      Finding("tree removed outside the work directory: " + at);
    return Call([&] { return MemoryDos::RemoveTree(path); });
  }
  int CheckOwnDir(std::string_view path) override {
    Whole(path);
    return Call([&] { return MemoryDos::CheckOwnDir(path); });
  }
  int RunProgram(std::string_view program, std::string_view tail,
                 pixo::HostNamesake namesake = pixo::HostNamesake::kNo) override {
    WholeRun(program, tail);
    return Call([&] { return MemoryDos::RunProgram(program, tail, namesake); });
  }
  int RunInteractiveProgram(std::string_view program, std::string_view tail) override {
    WholeRun(program, tail);
    return Call([&] { return MemoryDos::RunInteractiveProgram(program, tail); });
  }
  int TakeRunLock(std::string_view path, bool wait) override {
    Whole(path);
    return Call([&] { return MemoryDos::TakeRunLock(path, wait); });
  }
  uint8_t ReadKey() override {
    Count();
    last_key = MemoryDos::ReadKey();
    creates_since_key_ = 0;
    return last_key;
  }
  void ConsoleOut(uint8_t byte) override {
    Count();
    MemoryDos::ConsoleOut(byte);
  }
  int WriteStdOut(std::string_view text) override {
    Count();
    return MemoryDos::WriteStdOut(text);
  }
  int Read(pixo::DosHandle h, void* buffer, uint16_t count, uint16_t* done) override {
    return Call([&] { return MemoryDos::Read(h, buffer, count, done); });
  }
  int Write(pixo::DosHandle h, const void* buffer, uint16_t count, uint16_t* done) override {
    return Call([&] { return MemoryDos::Write(h, buffer, count, done); });
  }

 private:
  template <typename F>
  int Call(F call) {
    Count();
    g_in_service = true;
    int code = call();
    g_in_service = false;
    return code;
  }

  void Count() {
    if (++calls_ > 200000) throw StepLimit{};
  }

  // A path the logic built whole: not a cut text, nor a cut text that the
  // logic went on to join more to.
  void Whole(std::string_view path) {
    for (const std::string& cut : Cuts()) {
      if (path.size() < cut.size() || path.compare(0, cut.size(), cut) != 0) continue;
      if (path.size() == cut.size() || path[cut.size()] == '\\') {
        Finding("cut path: " + std::string(path));
      }
    }
  }

  void WholeRun(std::string_view program, std::string_view tail) {
    Whole(program);
    if (Cuts().count(std::string(tail))) Finding("cut command tail: " + std::string(tail));
  }

  bool InWorkDir(const std::string& at, bool itself) {
    if (rs->WorkDir.Empty()) return false;
    std::string work = Canonical(*this, rs->WorkDir.View());
    return Inside(at, work) || (itself && at == work);
  }

  // An identical copy of the bytes at another path, outside the work
  // directory.
  bool CopyElsewhere(const std::string& source, const std::string& bytes) {
    for (char d : drives) {
      if (Holds(std::string(1, d) + ":", source, bytes)) return true;
    }
    return false;
  }
  bool Holds(const std::string& dir, const std::string& source, const std::string& bytes) {
    for (const std::string& name : ListDir(dir + "\\")) {
      std::string path = dir + "\\" + name;
      if (IsDir(path)) {
        if (Holds(path, source, bytes)) return true;
      } else if (path != source && !InWorkDir(path, false) && Contents(path) == bytes) {
        return true;
      }
    }
    return false;
  }

  std::set<std::string> made_;
  int creates_since_key_ = 0;
  long calls_ = 0;
};

// --- The set-up ---------------------------------------------------------------

const char* const kDirNames[] = {
    "NEW",      "DDDDDDDD", "AAAAAA.BB", "\x95\x5c",
    "X",        "Tama",     "PICS",      "\x83\x5c\x83\x5c\x83\x5c\x83\x5c",
    "A1111111", "DD"};
const char* const kAuthors[] = {"TAMA",
                                "tama",
                                "Tama A",
                                "..",
                                ".",
                                "A\\B",
                                "LONGAUTHORNAME12345",
                                "\x95\x5c\x8e\x9a",
                                "",
                                "   ",
                                "$pixo$",
                                "A:B",
                                "ETC",
                                "X/..",
                                "\x95\x5c\x95\x5c\x95\x5c\x95\x5c\x95"};
const char* const kFileNames[] = {"CAT",      "cat", "DOG",    "\x95\x5c",
                                  "ABCDEFGH", "A",   "$PIXO$", "P01"};
const char* const kExtensions[] = {"MAG", "PI", "FAL", "LZH", "ZIP", "TXT", "mag", "Lzh"};
const char* const kMembers[] = {"CAT.MAG",    "cat.mag", "DOG.PI",       "X.FAL",
                                "README.DOC", "IN.LZH",  "\x95\x5c.MAG", "ABCDEFGH.MAG"};
const char* const kDefLines[] = {"TAMA,tama,Tama\r\n",
                                 "..,TamaA\r\n",
                                 "GROUP1,a,b,c,d\r\n",
                                 "#C:\\LOADERS\r\n",
                                 "LONGGROUPNAME,Tama A\r\n",
                                 "\x95\x5c,\x95\x5cX\r\n",
                                 ".,X\r\n",
                                 "*TXT=VIEW.EXE\r\n",
                                 "@LZH=LHA213.EXE\r\n",
                                 "ETC,LONGAUTHORNAME12345\r\n"};
const char* const kKeys = "mdnyq b?MDY\r\x03\x08";

// Appends directories to path until it is about `length` bytes long.
std::string Deep(std::string path, Reader& in, size_t length) {
  while (path.size() < length) path += std::string("\\") + in.Pick(kDirNames);
  return path;
}

std::string Image(const std::string& ext, const std::string& author, uint8_t salt) {
  std::string e = ext;
  for (char& c : e) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  std::string header;
  if (e == "MAG") header = "MAKI02  PYTN " + author + "\x1a";
  if (e == "PI") header = std::string("Pi\x1a\0\0", 5) + author + "\x1a";
  if (e == "FAL") header = "FALDTA " + author + "  ";
  header.resize(128, '\0');
  header += std::string(1 + salt % 7, static_cast<char>(salt));
  return header;
}

// An archiver that unpacks the listing in the archive's bytes (lines of
// "NAME AUTHOR-INDEX") into the directory its tail names with a trailing `\`.
void Unpack(MemoryDos& dos, std::string_view tail) {
  std::string dest, archive;
  size_t start = 0;
  std::string words(tail);
  while (start <= words.size()) {
    size_t blank = words.find(' ', start);
    std::string word = words.substr(start, blank == std::string::npos ? blank : blank - start);
    size_t redirect = word.find('>');
    if (redirect != std::string::npos) word.resize(redirect);
    if (!word.empty() && word.back() == '\\') {
      dest = word;
    } else if (word.size() > 4 && word != "-n2") {
      archive = word;
    }
    if (blank == std::string::npos) break;
    start = blank + 1;
  }
  if (dest.empty() || archive.empty()) return;
  std::string listing = dos.Contents(archive);
  for (size_t at = 0; at + 2 <= listing.size(); at += 2) {
    std::string name = kMembers[static_cast<uint8_t>(listing[at]) % std::size(kMembers)];
    std::string author = kAuthors[static_cast<uint8_t>(listing[at + 1]) % std::size(kAuthors)];
    size_t dot = name.find('.');
    try {
      dos.AddFile(dest + name, Image(name.substr(dot + 1), author, listing[at + 1]));
    } catch (...) {  // no place for it: the archiver fails
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pixo::g_text_cut_observer = OnTextCut;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  WatchedDos dos;
  dos.drives = {'A', 'C', 'D'};
  dos.AddDrive('A');
  dos.AddDrive('D');
  dos.AddFile("C:\\PIXO\\PIXO.EXE", "MZ");
  dos.SetProgramPath("C:\\PIXO\\PIXO.EXE");
  dos.AddProgram("C:\\PIXO\\LHA.EXE", Unpack);
  dos.AddProgram("C:\\PIXO\\PKUNZIP.EXE", Unpack);
  dos.AddProgram("C:\\PIXO\\VIEW.EXE");
  dos.SetEnv("PATH", "C:\\PIXO;");

  uint8_t flags = in.Byte(), more = in.Byte();
  // The source directory and its files.
  std::string source = Deep("A:\\NEW", in, in.Byte() % 80);
  std::vector<std::string> sources;
  int files = 1 + in.Byte() % 5;
  for (int i = 0; i < files; ++i) {
    std::string ext = in.Pick(kExtensions);
    std::string path = source + "\\" + in.Pick(kFileNames) + "." + ext;
    std::string bytes;
    std::string upper = ext;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (upper == "LZH" || upper == "ZIP") {
      int members = in.Byte() % 4;
      for (int m = 0; m < members; ++m) {
        bytes += static_cast<char>(in.Byte());
        bytes += static_cast<char>(in.Byte());
      }
    } else {
      bytes = Image(ext, in.Pick(kAuthors), in.Byte());
    }
    try {
      dos.AddFile(path, bytes);
    } catch (...) {
      return 0;  // no DOS name: the set-up cannot be made
    }
  }
  // pixo.def.
  std::string def = "*MAG=VIEW.EXE\r\n*PI=VIEW.EXE\r\n*FAL=VIEW.EXE\r\n";
  for (int i = in.Byte() % 4; i > 0; --i) def += in.Pick(kDefLines);
  dos.AddFile("C:\\PIXO\\PIXO.DEF", def);
  // The temporary base.
  switch (more % 8) {
    case 0:
      dos.UnsetEnv("TMP");
      break;
    case 1:
      dos.SetEnv("TMP", "");
      break;
    case 2:
      dos.AddDir("C:\\TMP");
      dos.SetEnv("TMP", "C:\\TMP");
      break;
    case 3: {
      std::string tmp = Deep("C:\\T", in, 50 + in.Byte() % 40);
      try {
        dos.AddDir(tmp);
      } catch (...) {
      }
      dos.SetEnv("TMP", tmp);
      break;
    }
    case 4:
      dos.SetEnv("TMP", "T:\\NO\\SUCH\\DIR");
      break;
    case 5:
      dos.SetEnv("TMP", "C:\\*");
      break;
    case 6:
      dos.SetEnv("TMP", source);
      break;
    case 7:
      dos.AddDir("D:\\PICS");
      dos.SetEnv("TMP", "D:\\PICS");
      break;
  }
  // What waits at the destination: a file of the same name and size but
  // other bytes.
  if (more & 0x08) dos.AddFile("D:\\PICS\\TAMA\\CAT.MAG", Image("MAG", "TAMA", 0x55));

  std::vector<std::string> args;
  if (flags & 0x01) args.push_back("-f");
  if (flags & 0x02) args.push_back("-m");
  if (flags & 0x04) args.push_back("-n");
  if (flags & 0x08) args.push_back("-a");
  if (flags & 0x10) {
    static const char* const kDests[] = {"D:\\PICS", "A:\\NEW",         "..",
                                         "C:\\TMP",  "D:\\PICS\\..\\X", "D:"};
    uint8_t d = in.Byte();
    args.push_back("-d" + (d % 2 ? Deep("D:\\P", in, 40 + d % 40) : std::string(in.Pick(kDests))));
  }
  if (flags & 0x20) args.push_back(std::string("-e") + in.Pick(kAuthors));
  if (flags & 0x40) args.push_back(std::string("-s") + in.Pick(kAuthors));
  static const char* const kPatterns[] = {"\\*.*", "\\*.MAG", "\\CAT.MAG", "\\*.LZH", "\\*.?"};
  if (more & 0x10) {
    dos.SetCurrentDir(source);
    args.push_back(std::string(in.Pick(kPatterns) + 1));
  } else {
    dos.SetCurrentDir("C:\\WORK");
    args.push_back(source + in.Pick(kPatterns));
  }
  dos.SetArgs(args);
  std::string keys;
  for (int i = in.Byte() % 12; i > 0; --i) keys += kKeys[in.Byte() % 15];
  dos.QueueKeys(keys);

  // PIXO_RUN_SHOW=1: the set-up, then what the run said, for a finding
  // run again by hand.
  static const bool show = std::getenv("PIXO_RUN_SHOW") != nullptr;
  if (show) {
    std::fprintf(stderr, "TMP=%s\nkeys:", dos.GetEnv("TMP").View().data());
    for (char k : keys) std::fprintf(stderr, " %02x", static_cast<uint8_t>(k));
    std::fprintf(stderr, "\nargs:");
    for (const std::string& a : args) std::fprintf(stderr, " [%s]", a.c_str());
    std::fprintf(stderr, "\nsource %s: ", source.c_str());
    for (const std::string& n : dos.ListDir(source)) std::fprintf(stderr, " %s", n.c_str());
    std::fprintf(stderr, "\npixo.def:\n%s\n", def.c_str());
    g_show = &dos;
  }

  Cuts().clear();
  pixo::RunState& rs = pixo::FreshRunState(&dos);
  dos.rs = &rs;
  try {
    pixo::StartUp(rs);
    pixo::SweepCollection(rs);
    pixo::FinishRun(rs);
  } catch (const pixo::ProcessExit&) {
  } catch (const StepLimit&) {
    try {
      Finding("the run does not end");
    } catch (const Surveyed&) {
    }
  } catch (const Surveyed&) {
  }
  return 0;
}
