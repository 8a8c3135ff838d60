/// DOS name rules shared by the host layer and the in-memory DOS: which 8.3
/// names are valid, how over-long ones are cut, wildcard matching and the
/// attribute masks of the directory search.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "platform/text.h"

namespace pixo {

/// Makes name a valid 8.3 name as DOS does when a file is made: a base that
/// is too long is cut to 8 bytes, an extension to 3 (never inside a
/// double-byte character). False for a name DOS refuses: empty base, more
/// than one dot, a byte below 0x20, a space, one of " * + , / : ; < = > ?
/// [ \ ] | as a single-byte character, or bytes that are no Shift-JIS text
/// with a UTF-8 form. Letter case is kept.
bool NormalizeDosName(std::string_view name, Text<12>* out);

/// True when name is a valid 8.3 name as it stands (nothing to cut).
bool IsValidDosName(std::string_view name);

/// DOS wildcard match of an 8.3 pattern against an 8.3 name, the base and
/// the extension separately: `*` matches the rest of its part, `?` one byte
/// or none at the end of a part. ASCII letters match without regard to case.
bool DosWildcardMatch(std::string_view pattern, std::string_view name);

/// A search pattern cut as DOS cuts it: eight bytes of base, three of
/// extension, never inside a double-byte character ("ABCDEFGHIJ.LZHX"
/// searches for "ABCDEFGH.LZH").
std::string CutDosPattern(std::string_view pattern);

/// True when the directory search with this attribute mask returns an
/// entry with this attribute word: hidden, system and directory entries
/// only when the mask asks for them, the volume label only for a mask
/// that asks for it.
constexpr bool DosMaskAdmits(uint8_t mask, uint16_t attr) {
  constexpr uint16_t kAskedFor = kAttrHidden | kAttrSystem | kAttrDirectory;
  if (attr & kAttrVolume) return (mask & kAttrVolume) != 0;
  return (attr & kAskedFor & ~mask) == 0;
}

/// ASCII upper case of a name, double-byte characters untouched.
Text<12> DosUpperName(std::string_view name);

/// True when a and b are the same bytes once ASCII letters are upper-cased.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b);

/// The path without its extension when it ends in a program extension,
/// .EXE, .COM or .BAT in any letter case (C:\BIN\VIEW.EXE gives
/// C:\BIN\VIEW); empty otherwise. The name a host program stands in under.
std::string_view DosProgramBase(std::string_view path);

}  // namespace pixo
