#include "platform/host_run.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/dos_name.h"
#include "platform/dos_path.h"
#include "platform/host_errors.h"
#include "platform/host_names.h"
#include "platform/host_signals.h"
#include "platform/sjis.h"

namespace pixo {

namespace {

// The first single-byte `<`, `>` or `|` of a word; npos when none.
size_t RedirectionAt(std::string_view w) {
  for (SjisChar c : SjisChars(w)) {
    if (c.Is('<') || c.Is('>') || c.Is('|')) return c.pos;
  }
  return std::string_view::npos;
}

// Components of a DOS path after the drive colon, split at single-byte
// backslashes.
std::vector<std::string> Components(std::string_view p) {
  std::vector<std::string> out;
  ForEachSjisPart(p, "\\/", [&out](std::string_view part) { out.emplace_back(part); });
  return out;
}

std::string DrivePathToHost(HostFs& fs, std::string_view word, bool utf8) {
  char letter = AsciiUpper(word[0]);
  std::string_view p = word.substr(2);
  const HostDrive& d = fs.drives.At(letter);
  std::vector<std::string> comps;
  auto add = [&comps](std::vector<std::string> parts) {
    for (std::string& c : parts) {
      if (c.empty() || c == ".") continue;
      if (c == "..") {
        if (!comps.empty()) comps.pop_back();
      } else {
        comps.push_back(std::move(c));
      }
    }
  };
  if (p.empty() || (p[0] != '\\' && p[0] != '/')) add(Components(d.current));
  add(Components(p));
  bool trailing =
      !p.empty() && (p.back() == '\\' || p.back() == '/') && !IsSjisTrailByteAt(p, p.size() - 1);

  std::string host = d.root;
  bool missing = false;
  for (const std::string& c : comps) {
    Text<12> normal;
    HostEntry e;
    if (!missing && NormalizeDosName(c, &normal) && fs.Lookup(host, normal.View(), &e)) {
      host = JoinHost(host, e.host);
    } else {
      missing = true;
      host = JoinHost(host, SjisToLocale(c, utf8));
    }
  }
  if (trailing && host.back() != '/') host += '/';
  return host;
}

// The host program that stands in for a DOS program that is not there: NAME.EXE,
// NAME.COM or NAME.BAT runs the executable file NAME of the same directory,
// its name matched without regard to ASCII case (the lower-case name, the
// usual one on the host, before any other spelling). Empty when there is
// none.
std::string HostProgramFor(HostFs& fs, const ResolvedPath& r) {
  std::string_view base = DosProgramBase(r.name);
  if (base.empty()) return {};
  const std::string wanted = SjisToLocale(base, true);  // host names are UTF-8
  std::string found;
  for (HostEntryRef e : fs.cache.Entries(r.host_dir)) {
    if (e.is_dir || !SameIgnoringAsciiCase(e.host, wanted)) continue;
    std::string path = JoinHost(r.host_dir, e.host);
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0) continue;
    bool lower = true;
    for (char c : e.host) lower = lower && !(c >= 'A' && c <= 'Z');
    if (lower) return path;
    if (found.empty() || e.host < found.substr(found.rfind('/') + 1)) found = path;
  }
  return found;
}

}  // namespace

std::vector<std::string> TailToArgs(HostFs& fs, std::string_view tail, bool utf8_locale) {
  std::vector<std::string> args;
  size_t k = 0;
  while (k < tail.size()) {
    while (k < tail.size() && (tail[k] == ' ' || tail[k] == '\t')) ++k;
    size_t start = k;
    while (k < tail.size() && tail[k] != ' ' && tail[k] != '\t') ++k;
    if (k == start) break;
    std::string_view word = tail.substr(start, k - start);
    if (StartsWithDrive(word) && IsAsciiLetter(word[0]) && fs.drives.Mapped(word[0])) {
      // No DOS name holds a `<`, `>` or `|`: behind a path one begins a
      // redirection. It goes on as an argument of its own, so that the
      // program can tell it from a host name that holds the same byte.
      const size_t cut = RedirectionAt(word);
      args.push_back(DrivePathToHost(fs, word.substr(0, cut), utf8_locale));
      if (cut != std::string_view::npos)
        args.push_back(SjisToLocale(word.substr(cut), utf8_locale));
    } else {
      args.push_back(SjisToLocale(word, utf8_locale));
    }
  }
  return args;
}

int RunHostProgram(HostFs& fs, std::string_view program, std::string_view tail, bool utf8_locale,
                   HostNamesake namesake, bool interactive, int* exit_status) {
  if (exit_status) *exit_status = 0;
  ResolvedPath r = fs.Resolve(program);
  if (r.error) return r.error;
  std::string host_program = r.host_path;
  if (!r.exists) {
    host_program = namesake == HostNamesake::kYes ? HostProgramFor(fs, r) : std::string();
    if (host_program.empty()) return kDosFileNotFound;
  } else {
    if (r.is_dir) return kDosAccessDenied;
    struct stat st;
    if (!StatResolved(r, &st)) return DosCodeFromErrno(errno);
    // Root may execute anything with an execute bit; none at all is a refusal.
    if ((st.st_mode & 0111) == 0) return kDosAccessDenied;
  }

  std::vector<std::string> args = TailToArgs(fs, tail, utf8_locale);
  std::vector<char*> argv;
  argv.push_back(host_program.data());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // posix_spawn shares the parent's memory until the exec instead of
  // copying its page tables as fork does, and reports a failed exec as its
  // result. The child leads a process group of its own, so that a signal
  // that ends the run ends it and what it started, and takes the default
  // action for the signals that this process catches, with none blocked.
  posix_spawnattr_t attr;
  if (int err = posix_spawnattr_init(&attr)) return DosCodeFromErrno(err);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGHUP);
  sigaddset(&defaults, SIGTTOU);
  sigaddset(&defaults, SIGTTIN);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  // A signal between the start and the note would leave the child alone.
  BlockFatalSignals(true);
  pid_t pid;
  int err = posix_spawn(&pid, host_program.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (err == 0) {
    ChildStarted(pid, interactive);
    if (interactive) HandTerminalTo(pid);
  }
  BlockFatalSignals(false);
  if (err == 0) {
    int status = 0;
    for (;;) {
      pid_t got = waitpid(pid, &status, WUNTRACED);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 || !WIFSTOPPED(status)) break;
      // It read or wrote the terminal before it held it (or it was
      // stopped): it gets the terminal where this process can give it.
      if (WSTOPSIG(status) == SIGTTIN || WSTOPSIG(status) == SIGTTOU) HandTerminalTo(pid);
      kill(-pid, SIGCONT);
    }
    TakeTerminalBack();
    ChildEnded();
    if (exit_status) {
      *exit_status = WIFEXITED(status)     ? WEXITSTATUS(status)
                     : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                           : 0;
    }
    // Ctrl-C that reached only a child holding the terminal ends the run
    // as it ends the child, unless the child is the viewer.
    if (!interactive && WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) raise(SIGINT);
  }
  if (err != 0) {
    if (err == ENOEXEC) return kDosBadFormat;
    if (err == EACCES || err == EPERM) return kDosAccessDenied;
    if (err == ENOENT) return kDosBadFormat;  // its interpreter is missing
    return DosCodeFromErrno(err);
  }
  return kDosOk;
}

}  // namespace pixo
