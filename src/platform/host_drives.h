/// The drive map: which host directory each DOS drive letter stands for,
/// its free= option, and the current directory of every drive.
///
/// PIXO_DRIVES holds `L=DIR` entries separated by `;` (letters in either
/// case, DIR absolute), each optionally followed by `,free=BYTES`. Drive Z:
/// is the host root unless the map says otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pixo {

struct HostDrive {
  bool mapped = false;
  std::string root;         // host directory, no trailing '/' (the host root is "/")
  std::string real_root;    // the same with symbolic links resolved, when it exists
  int64_t free_bytes = -1;  // the free= option; -1 when absent
  std::string current;      // current directory in DOS form below the root ("PICS\NEW"), Shift-JIS
};

class DriveMap {
 public:
  /// Reads a PIXO_DRIVES value (nullptr when unset). Entries that are not
  /// understood, a letter mapped twice (the later entry is left out), a
  /// directory that is missing or no directory and unknown options are
  /// described in *problems, one line each, control bytes escaped.
  void Parse(const char* pixo_drives, std::string* problems = nullptr);

  bool Mapped(char letter) const;
  /// The drive of a letter (either case); an unmapped one for others.
  HostDrive& At(char letter);
  const HostDrive& At(char letter) const;

  /// The mapped drive whose root is the longest whole-component prefix of
  /// host_path, and the rest of the path behind it (no leading '/'); 0 when
  /// no drive holds it.
  char DriveOf(std::string_view host_path, std::string* rest) const;

  /// A drive of its own at host_dir (an existing absolute directory,
  /// links resolved): the one an earlier call gave for the same directory,
  /// else the highest letter that is not mapped, now mapped there. 0 when
  /// every letter is taken.
  char AddDriveAt(const std::string& host_dir);

  char current_drive = 'C';

 private:
  HostDrive drives_[26];
  bool added_[26] = {};  // drives AddDriveAt mapped
  HostDrive none_;
};

}  // namespace pixo
