#include "pkunzip_command.h"

namespace pkunzip {

const char kHelpText[] =
    "usage: PKUNZIP.EXE [options] ARCHIVE [DESTDIR/]   extract every file, flat, into DESTDIR\n"
    "       PKUNZIP.EXE e DESTDIR/ ARCHIVE             the same (an argument that begins\n"
    "                                                  with '>' ends the line; one inside\n"
    "                                                  a name is part of it)\n"
    "       PKUNZIP.EXE -v ARCHIVE                     list the members\n"
    "       PKUNZIP.EXE -t ARCHIVE                     test the members\n"
    "Directory parts of the stored names are dropped; directories and links are skipped;\n"
    "a later member of the same name replaces an earlier one. Names without the UTF-8\n"
    "flag are read as Shift-JIS. Encrypted members are not extracted.\n"
    "Files are made readable by their owner alone (0600). An extraction that would\n"
    "leave less than 64 MiB free where it unpacks (a tenth of the file system where\n"
    "that is less), by the declared sizes or while it writes, is stopped and what it\n"
    "extracted removed; PIXO_UNPACK_KEEP_FREE sets the bytes to keep free instead\n"
    "(a number, or with K, M or G; 0 for no bound).\n"
    "Exit status: 0 all members done, 1 a member failed, 2 wrong command line or no\n"
    "readable archive, 3 stopped to keep the disk from filling.\n";

Command ParseCommand(const std::vector<std::string>& args) {
  Command c;
  c.action = Action::kExtract;  // an archive alone is extracted
  std::vector<std::string> words;
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h" || a == "-?") {
      c.action = Action::kHelp;
      return c;
    }
    // The redirection of a DOS command tail comes as an argument of its
    // own and ends the command line; a '>' inside a word is part of a name.
    if (!a.empty() && a[0] == '>') {
      c.quiet = true;  // the output was meant to be thrown away
      break;
    }
    if (a.size() > 1 && a[0] == '-') {
      if (a[1] == 't' || a[1] == 'T') c.action = Action::kTest;
      if (a[1] == 'v' || a[1] == 'V' || a[1] == 'l' || a[1] == 'L') c.action = Action::kList;
    } else if (!a.empty()) {
      words.push_back(a);
    }
  }
  // A command word in front, as in "e DESTDIR/ ARCHIVE".
  if (words.size() >= 2 && words[0].size() == 1) {
    switch (words[0][0]) {
      case 'e':
      case 'E':
      case 'x':
      case 'X':
        c.action = Action::kExtract;
        break;
      case 'l':
      case 'L':
      case 'v':
      case 'V':
        c.action = Action::kList;
        break;
      case 't':
      case 'T':
        c.action = Action::kTest;
        break;
      default:
        break;
    }
    if (std::string("eExXlLvVtT").find(words[0][0]) != std::string::npos) {
      words.erase(words.begin());
    }
  }
  if (words.empty()) {
    c.error = "no archive given";
    return c;
  }
  if (words.size() > 2) {
    c.error = "unexpected argument '" + words.back() + "'";
    return c;
  }
  if (words.size() == 2 && words[0].back() == '/' && words[1].back() != '/') {
    c.destination = words[0];
    c.archive = words[1];
  } else {
    c.archive = words[0];
    if (words.size() == 2) c.destination = words[1];
  }
  if (c.action != Action::kExtract && !c.destination.empty()) {
    c.error = "unexpected argument '" + c.destination + "'";
  }
  return c;
}

}  // namespace pkunzip
