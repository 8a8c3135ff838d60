#include "lha_command.h"

namespace lha {

const char kHelpText[] =
    "usage: LHA.EXE e [options] ARCHIVE [DESTDIR/]   extract every file, flat, into DESTDIR\n"
    "       LHA.EXE l ARCHIVE                        list the entries\n"
    "       LHA.EXE t ARCHIVE                        test the entries\n"
    "(x is e, v is l.) Directory parts of the stored names are dropped; directories,\n"
    "links and devices are skipped; a later entry of the same name replaces an earlier\n"
    "one. Options: -n, -n2 and the like: no line per file; other options are ignored.\n"
    "Files are made readable by their owner alone (0600). An extraction that would\n"
    "leave less than 64 MiB free where it unpacks (a tenth of the file system where\n"
    "that is less), by the declared sizes or while it writes, is stopped and what it\n"
    "extracted removed; PIXO_UNPACK_KEEP_FREE sets the bytes to keep free instead\n"
    "(a number, or with K, M or G; 0 for no bound).\n"
    "Exit status: 0 all entries done, 1 an entry failed, 2 wrong command line or no\n"
    "readable archive, 3 stopped to keep the disk from filling.\n";

Command ParseCommand(const std::vector<std::string>& args) {
  Command c;
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h" || a == "-?") return c;
  }
  if (args.empty()) {
    c.error = "no command given";
    return c;
  }
  std::string word = args[0];
  if (!word.empty() && word[0] == '-') word.erase(0, 1);  // "-e" as well as "e"
  if (word == "e" || word == "x" || word == "E" || word == "X") {
    c.action = Action::kExtract;
  } else if (word == "l" || word == "v" || word == "L" || word == "V") {
    c.action = Action::kList;
  } else if (word == "t" || word == "T") {
    c.action = Action::kTest;
  } else {
    c.error = "unknown command '" + args[0] + "'";
    return c;
  }
  std::vector<std::string> words;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 1 && a[0] == '-') {
      if (a[1] == 'n' || a[1] == 'N') c.quiet = true;
      continue;  // options we have no use for are ignored
    }
    words.push_back(a);
  }
  if (words.empty()) {
    c.error = "no archive given";
  } else if (words.size() > 2 || (words.size() == 2 && c.action != Action::kExtract)) {
    c.error = "unexpected argument '" + words.back() + "'";
  } else {
    c.archive = words[0];
    if (words.size() == 2) c.destination = words[1];
  }
  return c;
}

}  // namespace lha
