#include "author/clean_name.h"

#include <algorithm>
#include <vector>

#include "platform/sjis.h"
#include "state/free_space.h"

namespace pixo {

namespace {

constexpr uint8_t kEndOfText = 0x1A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kEsc = 0x1B;

// One position of the byte pass. The four rules look at the name as the
// earlier rules at this position left it; a rule whose bytes lie past the
// current end does nothing.
void CleanAtPosition(PathText& name, int i) {
  // End-of-text: the rest is no part of the author field.
  if (i <= name.Length() && name.At(i) == kEndOfText) name.Truncate(i - 1);
  // A line end: comment lines follow.
  if (i + 1 <= name.Length() && name.At(i) == kCr && name.At(i + 1) == kLf) name.Truncate(i - 1);
  // A colour sequence. The count is the position of the first "m" of the
  // whole name, not the distance to it: names already sorted under this
  // rule depend on the exact bytes it leaves.
  if (i + 1 <= name.Length() && name.At(i) == kEsc && name.At(i + 1) == '[') {
    int m = name.Pos('m');
    if (m != 0) name.Delete(i, m);
  }
  // A NUL after a single-byte character: one is dropped per position, so a
  // run of them is thinned rather than removed.
  if (i + 1 <= name.Length() && !IsSjisLeadByte(name.At(i)) && name.At(i + 1) == 0) {
    name.Delete(i + 1, 1);
  }
}

// True when name holds a single-byte `\`, `/` or `:`. Such a name would
// not be one directory below the author directories but a path of its
// own (another drive, the root, a nested directory): header text must
// never steer a copy there. A 0x5C that is the second byte of a
// double-byte character (表) is part of the name.
bool NamesAPath(const PathText& name) {
  for (SjisChar c : SjisChars(name.View())) {
    if (c.Is('\\') || c.Is('/') || c.Is(':')) return true;
  }
  return false;
}

// True when name is only dots: ".", ".." and longer runs name the
// directory itself or a parent, never one below it.
bool OnlyDots(const PathText& name) {
  for (int i = 1; i <= name.Length(); ++i) {
    if (name.At(i) != '.') return false;
  }
  return !name.Empty();
}

// The first 1-based position from `from` on where a rule of the pass can
// act on name as it stands, 0 for none: each acts only at an end-of-text,
// CR or ESC byte there, or at a NUL right after it. A position where none
// can act changes nothing.
int NextActingPosition(const PathText& name, int from) {
  const auto* b = reinterpret_cast<const uint8_t*>(name.Data());
  const int n = name.Length();
  for (int i = from; i <= n; ++i) {
    const uint8_t c = b[i - 1];
    if (c == kEndOfText || c == kCr || c == kEsc || (i < n && b[i] == 0)) return i;
  }
  return 0;
}

// The entries of the alias table that take part: never more than it holds.
int AliasEntriesInUse(const RunState& rs) {
  return rs.AliasCount < kAliasCapacity ? rs.AliasCount : kAliasCapacity;
}

}  // namespace

void CleanAuthorName(RunState& rs) {
  PathText& name = rs.UserName;
  // The pass visits every position up to the length the name came with;
  // past the current end no rule acts, so it goes straight from one
  // position where one can act to the next.
  const int n = name.Length();
  for (int i = NextActingPosition(name, 1); i != 0 && i <= n; i = NextActingPosition(name, i + 1)) {
    CleanAtPosition(name, i);
  }
  if (name.Empty()) return;

  // Cut at 16 once it is longer than 8: an alias of up to 16 bytes can
  // still match before spaces and dots are gone.
  if (name.Length() > 8) name.Truncate(16);
  // From here on the name depends on these bytes and the alias table
  // alone; an indexed table is fixed for the run, so each distinct name is
  // worked out once.
  const bool keepable = rs.AliasLookup.Covers(AliasEntriesInUse(rs));
  TextMemo<Text<8>>& known = rs.AliasLookup.CleanedNames();
  if (keepable) {
    if (const Text<8>* cleaned = known.Find(name.View())) {
      name = *cleaned;
      return;
    }
  }
  const Text<16> before(name.View());
  LookupAlias(rs);
  name.RemoveAll(' ');
  name.RemoveAll('.');
  LookupAlias(rs);
  if (name.Length() > 8) name.Truncate(8);
  // A double-byte character whose second half the cut took loses its first.
  if (name.Length() == 8 && EndsInLoneLeadByte(name.View())) name.Truncate(7);
  if (keepable) known.Keep(before.View(), Text<8>(name.View()));
}

void LookupAlias(RunState& rs) {
  // Every entry takes part, each compared with the name as earlier entries
  // left it, so a name can travel along a chain toward the end of the table.
  // A table that pixo.def filled has an index of its names; one filled
  // otherwise is walked, where most entries differ from the name in length
  // or in its last byte, which are looked at before the whole of it.
  const int count = AliasEntriesInUse(rs);
  if (rs.AliasLookup.Covers(count)) {
    // The same walk, by the entries that hold the name as it stands: from
    // the last one that changed it on.
    int at = 0;
    for (;;) {
      const std::vector<int>* holding = rs.AliasLookup.PositionsOf(rs.UserName.View());
      if (!holding) return;
      auto next = std::upper_bound(holding->begin(), holding->end(), at);
      while (next != holding->end() &&
             (rs.AliasTable[*next].group < 1 || rs.AliasTable[*next].group > kGroupCapacity)) {
        ++next;
      }
      if (next == holding->end()) return;
      at = *next;
      rs.UserName = rs.GroupNames[rs.AliasTable[at].group];
    }
  }
  int length = rs.UserName.Length();
  char last = length > 0 ? rs.UserName.Data()[length - 1] : 0;
  for (int k = 1; k <= count; ++k) {
    const AliasEntry& entry = rs.AliasTable[k];
    const int n = entry.name.Length();
    if (n != length || (n > 0 && entry.name.Data()[n - 1] != last)) continue;
    if (entry.group < 1 || entry.group > kGroupCapacity) continue;
    if (rs.UserName == entry.name) {
      rs.UserName = rs.GroupNames[entry.group];
      length = rs.UserName.Length();
      last = length > 0 ? rs.UserName.Data()[length - 1] : 0;
    }
  }
}

void ApplyEtcFallback(RunState& rs) {
  CheckFreeSpace(rs);

  // The test is a real directory made and removed at once in the current
  // directory; only a directory made here is removed. An empty name is
  // never tried: it would name the current directory itself; nor is a
  // name that is a path, or only dots (the directory itself, a parent).
  bool made = false;
  uint16_t attr = 0;  // 0 for a name not tried, and where the query fails
  if (!rs.UserName.Empty() && !NamesAPath(rs.UserName) && !OnlyDots(rs.UserName)) {
    PathText name = rs.UserName;
    if (rs.dos->MakeDir(name.View()) == kDosOk) made = rs.dos->RemoveDir(name.View()) == kDosOk;
    if (rs.dos->GetAttr(name.View(), &attr) != kDosOk) attr = 0;
    // A link to a directory shows as one that is read-only, yet the name
    // it stands under is as good a directory name as any.
    DosFileIdentity id;
    bool is_link = false;
    if (attr == kAttrLinkedDir && rs.dos->IdentifyDir(name.View(), &id, &is_link) == kDosOk &&
        is_link) {
      attr = kAttrDirectory;
    }
  }
  if (!made && attr != kAttrDirectory) rs.UserName = rs.options.etc_dir_name;
}

}  // namespace pixo
