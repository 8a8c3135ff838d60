// The host layer against the in-memory DOS. The input is a little program
// of DOS calls (directories, files, searches, attributes, date-times,
// deletions, new files discarded or synced) over names drawn from sets that
// have tripped DOS layers before: case twins, names too long for 8.3 and
// names of exactly 8.3, Shift-JIS characters whose second byte is 0x5C,
// lone lead bytes, dots. Each call runs on a fresh in-memory DOS and on the
// host layer over a fresh directory as drive C:, and the first answer that
// differs (code, search hits in order, sizes, date-times, attributes, bytes
// read, the current directory) is a finding; so are trees that differ once
// every file is closed. Differences that come from the host by design are
// made equal in Normalise() and nowhere else; docs/platform.md says why
// each one exists. The host layer changes the working directory while it
// runs: give -artifact_prefix an absolute path (fuzz/run does).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host_dos.h"
#include "platform/memory_dos.h"
#include "support/temp_dir.h"

namespace {

using pixo::Dos;
using pixo::DosHandle;
using pixo::DosSearchHit;

// Names for the components of paths and patterns.
const char* const kNames[] = {
    "CAT.MAG",
    "cat.mag",
    "Cat.Mag",
    "TAMA",
    "tama",
    "A",
    "a",
    "B.PI",
    "ABCDEFGH.IJK",                      // exactly 8.3
    "ABCDEFGHI.IJK",                     // one byte too long a base: cut to ABCDEFGH
    "ABCDEFGH.IJKL",                     // one byte too long an extension
    "LONGNAMEFORAFILE.JPEG",             // far too long
    "ABCDEFG\x95\x5c",                   // a double-byte character across byte 8
    "\x95\x5c.MAG",                      // "hyou": 0x5C is its second byte
    "\x95\x5c",                          // the same alone, as a directory name
    "\x83\x5c\x83\x5c\x83\x5c\x83\x5c",  // four "so": eight bytes, each ends in 0x5C
    "\x82\xa0.\x95\x5c",                 // a double-byte extension
    "X.\x95\x5c\x95\x5c",                // an extension of four bytes, two characters
    ".",
    "..",
    "...",
    "A.",
    ".A",
    "A..B",
    "A.B.C",
    "A B",
    "A*",
    "?.?",
    "A+B",
    "$PIXO$",
    "\x81",          // a lead byte with nothing after it
    "\xe0\x40.TXT",  // a lead byte of the upper range
    "\x85\x40",      // a code that no character has
};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];

const char* const kPrefixes[] = {"", "", "", "C:", "C:\\", "\\", "..\\", "D:\\", "c:\\", ".\\"};
constexpr size_t kPrefixCount = sizeof kPrefixes / sizeof kPrefixes[0];

const char* const kPatterns[] = {"*.*",          "*",  "?",         "*.MAG", "c*.m?g",
                                 "????????.???", "*.", "\x95\x5c*", "A*.*",  "ABCDEFGHIJ*.*",
                                 "*.IJKL",       ""};
constexpr size_t kPatternCount = sizeof kPatterns / sizeof kPatterns[0];

const uint8_t kMasks[] = {0x00, 0x01, 0x02, 0x04, 0x06, 0x08, 0x10, 0x16, 0x27, 0x3F};
const uint16_t kAttrs[] = {0x00, 0x01, 0x02, 0x04, 0x20, 0x21, 0x22, 0x27, 0x08, 0x10, 0x30};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool Done() const { return p_ >= end_; }
  uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
  template <typename T, size_t N>
  T Pick(const T (&table)[N]) {
    return table[Byte() % N];
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

std::string Path(Reader& in) {
  std::string path = kPrefixes[in.Byte() % kPrefixCount];
  int components = 1 + in.Byte() % 3;
  for (int i = 0; i < components; ++i) {
    if (i > 0) path += '\\';
    path += kNames[in.Byte() % kNameCount];
  }
  if (in.Byte() % 8 == 0) path += '\\';
  return path;
}

std::string Pattern(Reader& in) {
  std::string dir;
  uint8_t how = in.Byte() % 4;
  if (how == 1) dir = kPrefixes[in.Byte() % kPrefixCount];
  if (how >= 2) dir = Path(in) + "\\";
  return dir + kPatterns[in.Byte() % kPatternCount];
}

// A date-time on the calendar: the host can keep nothing else.
uint32_t CalendarDateTime(Reader& in) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  uint32_t year = in.Byte() % 120;  // 1980 to 2099
  uint32_t month = 1 + in.Byte() % 12;
  uint32_t day = 1 + in.Byte() % kDays[month - 1];
  uint32_t hour = in.Byte() % 24, minute = in.Byte() % 60, half_seconds = in.Byte() % 30;
  return (year << 25) | (month << 21) | (day << 16) | (hour << 11) | (minute << 5) | half_seconds;
}

std::string Shown(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, c == '\\' ? "\\" : "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// What one call answered, as text, so that two answers compare and print.
struct Answer {
  int code = 0;
  std::vector<DosSearchHit> hits;
  std::string text;  // bytes read, a directory, a number
  bool date_time_known = true;
};

std::string Describe(const Answer& a) {
  std::string s = "code " + std::to_string(a.code);
  if (!a.text.empty()) s += " [" + Shown(a.text) + "]";
  for (const DosSearchHit& h : a.hits) {
    char line[96];
    std::snprintf(line, sizeof line, " {%s attr %02x size %d time %08x}",
                  Shown(h.name.View()).c_str(), h.attr, h.size, h.date_time);
    s += line;
  }
  return s;
}

// The run's clock window: a date-time the host took from its clock lies in it.
uint32_t g_started = 0;

uint32_t PackedNow(time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return static_cast<uint32_t>((tm.tm_year - 80) << 25 | (tm.tm_mon + 1) << 21 | tm.tm_mday << 16 |
                               tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

// The host's differences by design (docs/platform.md, "Where the host layer
// differs from DOS"), made equal: a fresh entry's date-time is the host
// clock where the in-memory DOS gives its fixed default, and a directory's
// date-time is its host modification time, which moves as entries come and
// go.
void Normalise(Answer* memory, Answer* host) {
  uint32_t now = PackedNow(std::time(nullptr) + 2);
  auto same_time = [now](uint32_t* m, uint32_t* h, bool is_dir) {
    if (is_dir || (*m == pixo::kMemoryDosDefaultTime && *h >= g_started && *h <= now)) *h = *m;
  };
  if (memory->hits.size() == host->hits.size()) {
    for (size_t i = 0; i < memory->hits.size(); ++i) {
      DosSearchHit& m = memory->hits[i];
      DosSearchHit& h = host->hits[i];
      same_time(&m.date_time, &h.date_time, (m.attr & pixo::kAttrDirectory) != 0);
    }
  }
  if (!memory->date_time_known) {
    uint32_t m = static_cast<uint32_t>(std::strtoul(memory->text.c_str(), nullptr, 16));
    uint32_t h = static_cast<uint32_t>(std::strtoul(host->text.c_str(), nullptr, 16));
    same_time(&m, &h, false);
    if (m == h) host->text = memory->text;
  }
}

bool SameHit(const DosSearchHit& a, const DosSearchHit& b) {
  return a.name == b.name && a.attr == b.attr && a.size == b.size && a.date_time == b.date_time;
}

bool Same(const Answer& a, const Answer& b) {
  if (a.code != b.code || a.text != b.text || a.hits.size() != b.hits.size()) return false;
  for (size_t i = 0; i < a.hits.size(); ++i) {
    if (!SameHit(a.hits[i], b.hits[i])) return false;
  }
  return true;
}

std::string Hex(uint32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "%08x", v);
  return s;
}

// The calls, each run the same way on one implementation.
struct Side {
  Dos* dos;
  DosHandle slots[4] = {-1, -1, -1, -1};
};

Answer Search(Dos& dos, const std::string& pattern, uint8_t mask) {
  Answer a;
  DosSearchHit hit;
  a.code = dos.FindFirst(pattern, mask, &hit);
  int code = a.code;
  for (int n = 0; code == pixo::kDosOk && n < 300; ++n) {
    a.hits.push_back(hit);
    code = dos.FindNext(&hit);
  }
  if (!a.hits.empty()) a.text = "then " + std::to_string(code);
  return a;
}

// False after a difference in survey mode; otherwise a difference ends
// the process as a finding.
bool Agree(Answer* memory, Answer* host, const std::string& trace) {
  Normalise(memory, host);
  if (Same(*memory, *host)) return true;
  std::fprintf(stderr, "%sin memory: %s\non the host: %s\n", trace.c_str(),
               Describe(*memory).c_str(), Describe(*host).c_str());
  // PIXO_DIFF_SURVEY=1: each difference is printed and the input given
  // up, so that one run shows many kinds of difference.
  static const bool survey = std::getenv("PIXO_DIFF_SURVEY") != nullptr;
  if (!survey) __builtin_trap();
  return false;
}

// Every directory from dir down, searched on both.
bool AgreeTrees(Dos& memory, Dos& host, const std::string& dir, int depth, std::string& trace) {
  Answer m = Search(memory, dir + "*.*", pixo::kMaskEverything);
  Answer h = Search(host, dir + "*.*", pixo::kMaskEverything);
  trace += "search " + Shown(dir) + "*.*\n";
  if (!Agree(&m, &h, trace)) return false;
  if (depth >= 4) return true;
  for (const DosSearchHit& hit : m.hits) {
    if (!(hit.attr & pixo::kAttrDirectory)) continue;
    if (!AgreeTrees(memory, host, dir + std::string(hit.name.View()) + "\\", depth + 1, trace)) {
      return false;
    }
  }
  return true;
}

// The fuzzer's own working directory, where it keeps its corpus.
std::string& Home() {
  static std::string home;
  return home;
}

std::string& Base() {
  static std::string base;
  return base;
}

void EmptyRoot() {
  std::error_code ec;
  const std::filesystem::path root = Base() + "/c";
  // Read-only directories must take their entries' removal.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec)) chmod(it->path().c_str(), 0700);
  }
  std::filesystem::remove_all(root, ec);
  mkdir(root.c_str(), 0700);
}

std::unique_ptr<Dos> FreshHostDos() {
  static char name[] = "dos_diff_fuzz";
  static char* argv[] = {name, nullptr};
  EmptyRoot();
  if (chdir((Base() + "/c").c_str()) != 0) std::abort();
  // The layer's own handlers for SIGINT, SIGTERM and SIGHUP would hide the
  // fuzzer's.
  struct sigaction saved[3];
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  for (int i = 0; i < 3; ++i) sigaction(signals[i], nullptr, &saved[i]);
  std::unique_ptr<Dos> dos = pixo::CreateHostDos(1, argv);
  for (int i = 0; i < 3; ++i) sigaction(signals[i], &saved[i], nullptr);
  return dos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static test_support::TempDir* dir = new test_support::TempDir;
  Base() = dir->Path();
  Home() = std::filesystem::current_path().string();
  setenv("PIXO_DRIVES", ("C=" + Base() + "/c").c_str(), 1);
  setenv("TZ", "UTC", 1);  // no hour that a change to summer time skips
  tzset();
  std::atexit([] {
    if (chdir("/") == 0) {
      EmptyRoot();
      delete dir;
    }
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_started = PackedNow(std::time(nullptr) - 2);
  pixo::MemoryDos memory;
  std::unique_ptr<Dos> host = FreshHostDos();
  // The host layer works in the drive's directory; the fuzzer writes its
  // corpus relative to its own.
  struct BackHome {
    ~BackHome() {
      if (chdir(Home().c_str()) != 0) std::abort();
    }
  } back_home;
  Side sides[2] = {{&memory}, {host.get()}};
  std::string trace;
  Reader in(data, size);
  uint32_t written = 0;

  // Calls on handles mostly take the file opened last.
  uint8_t last_slot = 0;
  auto pick_slot = [&in, &last_slot] {
    uint8_t b = in.Byte();
    return static_cast<uint8_t>(b < 192 ? last_slot : b % 4);
  };
  for (int step = 0; step < 64 && !in.Done(); ++step) {
    uint8_t op = in.Byte() % 20;
    std::string path, pattern;
    uint8_t slot = 0, mask = 0, to_slot = 0;
    uint16_t attr = 0, count = 0;
    uint32_t date_time = 0;
    switch (op) {
      case 4:
      case 7:
        slot = last_slot = in.Byte() % 4;
        path = Path(in);
        break;
      case 0:
      case 1:
      case 2:
      case 13:
      case 15:
        path = Path(in);
        break;
      case 14:
        path = Path(in);
        attr = in.Pick(kAttrs);
        break;
      case 12:
        pattern = Pattern(in);
        mask = in.Pick(kMasks);
        break;
      case 5:
      case 8:
        slot = pick_slot();
        count = static_cast<uint16_t>(in.Byte() * 3);
        break;
      case 11:
        slot = pick_slot();
        date_time = CalendarDateTime(in);
        break;
      case 17:
        slot = pick_slot();
        attr = in.Pick(kAttrs);
        break;
      case 19:
        // A copy from the file opened last, or another, to another slot,
        // of a few bytes at most: a file copied into itself grows with
        // what it is given.
        slot = pick_slot();
        to_slot = static_cast<uint8_t>((slot + 1 + in.Byte() % 3) % 4);
        count = static_cast<uint16_t>(1 + in.Byte() * 3);
        break;
      default:
        slot = pick_slot();
        break;
    }
    char line[80];
    std::snprintf(line, sizeof line,
                  "%d: op %d slot %d to %d mask %02x attr %02x count %u time %08x ", step, op, slot,
                  to_slot, mask, attr, count, date_time);
    trace += line + Shown(path) + Shown(pattern) + "\n";

    Answer answers[2];
    std::string bytes(count, '\0');
    for (uint16_t i = 0; i < count; ++i) bytes[i] = static_cast<char>('a' + (written + i) % 26);
    written += count;
    for (int s = 0; s < 2; ++s) {
      Dos& dos = *sides[s].dos;
      DosHandle& handle = sides[s].slots[slot];
      Answer& a = answers[s];
      switch (op) {
        case 0:
          a.code = dos.MakeDir(path);
          break;
        case 1:
          a.code = dos.RemoveDir(path);
          break;
        case 2:
          a.code = dos.ChangeDir(path);
          break;
        case 3: {
          pixo::Text255 cwd;
          a.code = dos.GetCurrentDir(0, &cwd);
          a.text = std::string(cwd.View());
          break;
        }
        case 4:
        case 7: {
          if (handle >= 0) (void)dos.Close(handle);  // compared elsewhere
          a.code = op == 4 ? dos.Create(path, &handle) : dos.OpenRead(path, &handle);
          if (a.code != pixo::kDosOk) handle = -1;
          break;
        }
        case 5: {
          uint16_t done = 0;
          a.code = dos.Write(handle, bytes.data(), count, &done);
          a.text = std::to_string(done);
          break;
        }
        case 6:
          a.code = dos.Close(handle);
          handle = -1;
          break;
        case 8: {
          std::string buffer(count, '\0');
          uint16_t done = 0;
          a.code = dos.Read(handle, buffer.data(), count, &done);
          a.text = buffer.substr(0, done);
          break;
        }
        case 9: {
          int32_t n = 0;
          a.code = dos.FileSize(handle, &n);
          a.text = std::to_string(n);
          break;
        }
        case 10: {
          uint32_t t = 0;
          a.code = dos.GetFileTime(handle, &t);
          a.text = Hex(t);
          a.date_time_known = false;
          break;
        }
        case 11:
          a.code = dos.SetFileTime(handle, date_time);
          break;
        case 12:
          a = Search(dos, pattern, mask);
          break;
        case 13: {
          uint16_t got = 0;
          a.code = dos.GetAttr(path, &got);
          a.text = Hex(got);
          break;
        }
        case 14:
          a.code = dos.SetAttr(path, attr);
          break;
        case 15:
          a.code = dos.DeleteFile(path);
          break;
        case 16:
          a.code = dos.Discard(handle);
          handle = -1;
          break;
        case 17:
          a.code = dos.SetFileAttr(handle, attr);
          break;
        case 18:
          a.code = dos.SyncFile(handle);
          break;
        case 19: {
          char buffer[64];
          const pixo::DosDataCopy copy =
              dos.CopyData(handle, sides[s].slots[to_slot], buffer, sizeof buffer, count);
          a.code = copy.code;
          a.text = std::to_string(static_cast<int>(copy.end)) + " " + std::to_string(copy.bytes);
          break;
        }
      }
    }
    if (!Agree(&answers[0], &answers[1], trace)) return 0;
  }
  // At the end, with every file closed, the trees must agree too.
  for (Side& side : sides) {
    for (DosHandle& h : side.slots) {
      if (h >= 0) (void)side.dos->Close(h);  // compared elsewhere
    }
  }
  trace += "the trees at the end\n";
  AgreeTrees(memory, *host, "C:\\", 0, trace);
  return 0;
}
