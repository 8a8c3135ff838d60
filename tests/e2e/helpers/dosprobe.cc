// dosprobe: drives the host layer from the command line for the
// end-to-end tests. Each command is one word and its operands; the results
// go to standard output through the layer itself, one line per command, so
// that the tests see exactly what the logic would see.
//
//   ls PATTERN MASK      every hit: NAME ATTR SIZE DATETIME (hex)
//   attr PATH            code and attribute word
//   setattr PATH HEX     code
//   cat PATH             code, then the file's bytes
//   write PATH TEXT      Create, write TEXT, Close: code
//   gettime PATH         code and packed date-time (hex)
//   settime PATH HEX     Create, set the time, write a byte, Close: code
//   mkdir|rmdir|del|cd PATH
//   pwd DRIVE            code and current directory (DRIVE 0 = current)
//   free DRIVE           sectors per cluster, clusters, bytes per sector
//   env NAME             the value between brackets
//   run PROGRAM TAIL     code
//   view PROGRAM TAIL    the same as an interactive program: code
//   workdir PATH         notes the work directory
//   keys N               N keys as decimal numbers
//   con TEXT             TEXT as direct console output
//   out TEXT             TEXT on standard output, no line end
//   arg N                Arg(N)
//   arghex N             Arg(N) as hex bytes
//   skip WORD            nothing (a place for an argument to test)
//   hold PATH            Create, write, and wait for a signal
//   outside COMMAND      runs COMMAND with /bin/sh behind the layer's back,
//                        as another process changing the disk would
//
// Operands may carry bytes as %HH (Shift-JIS names); %% is a percent sign.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/dos.h"
#include "platform/host_dos.h"

namespace {

std::string Unescape(const char* s) {
  std::string out;
  for (size_t i = 0; s[i]; ++i) {
    if (s[i] == '%' && s[i + 1] == '%') {
      out += '%';
      ++i;
    } else if (s[i] == '%' && s[i + 1] && s[i + 2]) {
      out += static_cast<char>(std::strtoul(std::string(s + i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string Hex(unsigned v) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", v);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<pixo::Dos> dos = pixo::CreateHostDos(argc, argv);
  auto say = [&dos](const std::string& s) { dos->WriteStdOut(s + "\n"); };
  int i = 1;
  auto operand = [&]() { return i < argc ? Unescape(argv[i++]) : std::string(); };
  while (i < argc) {
    std::string cmd = argv[i++];
    if (cmd == "ls") {
      std::string pattern = operand();
      auto mask = static_cast<uint8_t>(std::strtoul(operand().c_str(), nullptr, 16));
      pixo::DosSearchHit hit;
      int code = dos->FindFirst(pattern, mask, &hit);
      while (code == 0) {
        say(std::string(hit.name.View()) + " " + Hex(hit.attr) + " " + std::to_string(hit.size) +
            " " + Hex(hit.date_time));
        code = dos->FindNext(&hit);
      }
      say("end " + std::to_string(code));
    } else if (cmd == "attr") {
      uint16_t attr;
      int code = dos->GetAttr(operand(), &attr);
      say(std::to_string(code) + " " + Hex(attr));
    } else if (cmd == "setattr") {
      std::string path = operand();
      say(std::to_string(
          dos->SetAttr(path, static_cast<uint16_t>(std::strtoul(operand().c_str(), nullptr, 16)))));
    } else if (cmd == "cat") {
      pixo::DosHandle h;
      int code = dos->OpenRead(operand(), &h);
      say(std::to_string(code));
      if (code == 0) {
        char buf[512];
        uint16_t done;
        while (dos->Read(h, buf, sizeof buf, &done) == 0 && done > 0)
          dos->WriteStdOut(std::string(buf, done));
        dos->Close(h);
        say("");
      }
    } else if (cmd == "write" || cmd == "hold") {
      std::string path = operand();
      std::string text = cmd == "write" ? operand() : std::string("partial");
      pixo::DosHandle h;
      int code = dos->Create(path, &h);
      if (code == 0) {
        uint16_t done;
        dos->Write(h, text.data(), static_cast<uint16_t>(text.size()), &done);
        if (cmd == "hold") {
          say("holding");
          dos->FlushStdOut();
          pause();
        }
        code = dos->Close(h);
      }
      say(std::to_string(code));
    } else if (cmd == "gettime") {
      pixo::DosHandle h;
      uint32_t t = 0;
      int code = dos->OpenRead(operand(), &h);
      if (code == 0) {
        dos->GetFileTime(h, &t);
        dos->Close(h);
      }
      say(std::to_string(code) + " " + Hex(t));
    } else if (cmd == "settime") {
      // Rewrites the file with its own bytes and sets the time before the
      // close, as a copy does.
      std::string path = operand();
      auto t = static_cast<uint32_t>(std::strtoul(operand().c_str(), nullptr, 16));
      pixo::DosHandle h;
      int code = dos->Create(path, &h);
      if (code == 0) {
        code = dos->SetFileTime(h, t);
        uint16_t done;
        dos->Write(h, "x", 1, &done);
        int c2 = dos->Close(h);
        if (code == 0) code = c2;
      }
      say(std::to_string(code));
    } else if (cmd == "mkdir") {
      say(std::to_string(dos->MakeDir(operand())));
    } else if (cmd == "rmdir") {
      say(std::to_string(dos->RemoveDir(operand())));
    } else if (cmd == "del") {
      say(std::to_string(dos->DeleteFile(operand())));
    } else if (cmd == "cd") {
      say(std::to_string(dos->ChangeDir(operand())));
    } else if (cmd == "pwd") {
      pixo::Text255 p;
      int code = dos->GetCurrentDir(static_cast<uint8_t>(std::atoi(operand().c_str())), &p);
      say(std::to_string(code) + " " + std::string(p.View()));
    } else if (cmd == "free") {
      pixo::DosDiskFree f = dos->DiskFree(static_cast<uint8_t>(std::atoi(operand().c_str())));
      say(std::to_string(f.sectors_per_cluster) + " " + std::to_string(f.free_clusters) + " " +
          std::to_string(f.bytes_per_sector));
    } else if (cmd == "tempbase") {
      pixo::Text255 base;
      std::string problem;
      int code = dos->SuppliedTempBase(&base, &problem);
      say(std::to_string(code) + " " + (code == 0 ? std::string(base.View()) : problem));
    } else if (cmd == "owndir") {
      say(std::to_string(dos->CheckOwnDir(operand())));
    } else if (cmd == "rmtree") {
      say(std::to_string(dos->RemoveTree(operand())));
    } else if (cmd == "env") {
      say("[" + std::string(dos->GetEnv(operand()).View()) + "]");
    } else if (cmd == "run") {
      std::string program = operand();
      say(std::to_string(dos->RunProgram(program, operand())));
    } else if (cmd == "view") {
      std::string program = operand();
      say(std::to_string(dos->RunInteractiveProgram(program, operand())));
    } else if (cmd == "workdir") {
      dos->NoteWorkDir(operand());
    } else if (cmd == "keys") {
      int n = std::atoi(operand().c_str());
      std::string line;
      for (int k = 0; k < n; ++k) line += std::to_string(dos->ReadKey()) + (k + 1 < n ? " " : "");
      say(line);
    } else if (cmd == "con") {
      for (char c : operand()) dos->ConsoleOut(static_cast<uint8_t>(c));
    } else if (cmd == "out") {
      dos->WriteStdOut(operand());
    } else if (cmd == "arghex") {
      pixo::Text255 arg = dos->Arg(std::atoi(operand().c_str()));
      std::string line;
      for (char c : arg.View()) line += Hex(static_cast<uint8_t>(c)) + " ";
      say(line);
    } else if (cmd == "skip") {
      operand();
    } else if (cmd == "outside") {
      dos->FlushStdOut();
      if (std::system(operand().c_str()) != 0) say("outside command failed");
    } else if (cmd == "arg") {
      say(std::string(dos->Arg(std::atoi(operand().c_str())).View()));
    } else {
      say("unknown command " + cmd);
      dos->Exit(2);
    }
  }
  dos->Exit(0);
}
