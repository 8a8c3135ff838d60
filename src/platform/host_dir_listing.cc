#include "platform/host_dir_listing.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <set>

#include "platform/dos_name.h"
#include "platform/encoding.h"
#include "platform/sjis.h"

namespace pixo {

// The order of std::string's operator<, without a call to memcmp for
// every comparison: names are short, and a listing is sorted and searched
// by them thousands of times.
bool NameLess(std::string_view a, std::string_view b) {
  // memcmp compares the bytes as unsigned.
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  const int order = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  return order != 0 ? order < 0 : a.size() < b.size();
}

namespace {

// A short name of at most 12 bytes as two numbers that order as NameLess
// orders the names: its bytes big-endian, the room after it zero, which
// no name holds. A search of a listing compares these, not bytes.
struct ShortOrder {
  uint64_t high;
  uint32_t low;
  bool operator<(const ShortOrder& o) const { return high != o.high ? high < o.high : low < o.low; }
};

template <class T>
T LoadBig(const char* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  if constexpr (std::endian::native == std::endian::little) {
    if constexpr (sizeof v == 8) v = __builtin_bswap64(v);
    if constexpr (sizeof v == 4) v = __builtin_bswap32(v);
  }
  return v;
}

// The order of name[12], a name followed by zero bytes.
ShortOrder OrderOf(const char* name) {
  return {LoadBig<uint64_t>(name), LoadBig<uint32_t>(name + 8)};
}

constexpr size_t kShortRoom = 12;

// The order of a name asked for; false when it is longer than any short
// name (no record holds it).
bool OrderOfName(std::string_view name, ShortOrder* o) {
  if (name.size() > kShortRoom) return false;
  char room[kShortRoom] = {};
  std::memcpy(room, name.data(), name.size());
  *o = OrderOf(room);
  return true;
}

// Mangled names tried for an addition before it is left to a read (a read
// tries until a name is free; a hash of 36^3 values rarely needs two).
constexpr uint32_t kMaxSalts = 64;
// Records of removed entries kept before they are dropped: at least these,
// and up to an eighth of the records.
constexpr size_t kMinGone = 64;
constexpr size_t kGoneShare = 8;

uint32_t Fnv1a(std::string_view bytes, uint32_t salt) {
  uint32_t h = 2166136261u ^ salt;
  for (char c : bytes) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

// Up to limit bytes of part that may stand in a short name, letters
// upper-cased; double-byte characters are kept whole or not at all.
std::string ShortPart(std::string_view part, size_t limit, bool sjis) {
  std::string out;
  for (SjisChar c : SjisChars(part, sjis ? SjisReading::kShiftJis : SjisReading::kSingleBytes)) {
    if (out.size() >= limit) break;
    if (c.IsDoubleByte()) {
      if (out.size() + 2 <= limit) out.append(part.substr(c.pos, 2));
      continue;
    }
    if (c.first >= 0x80) continue;  // not convertible: leave it out
    const char one[1] = {AsciiUpper(static_cast<char>(c.first))};
    if (one[0] == '.' || one[0] == '~' || !IsValidDosName(std::string_view(one, 1))) continue;
    out += one[0];
  }
  return out;
}

// The fixed parts of a mangled name with `digits` hash digits: a prefix of
// the base (at most 7 - digits bytes, "_" when nothing of it may stand)
// and up to three bytes of extension.
struct MangleForm {
  std::string prefix;
  std::string ext;
};

MangleForm FormOf(std::string_view host, int digits) {
  std::string sjis;
  bool converts = HostNameToSjis(host, &sjis);
  std::string_view name = converts ? std::string_view(sjis) : std::string_view(host);
  while (!name.empty() && name.front() == '.') name.remove_prefix(1);
  size_t dot = converts ? SjisFindLast(name, '.') : name.rfind('.');
  std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  MangleForm form{ShortPart(base, static_cast<size_t>(7 - digits), converts),
                  ShortPart(ext, 3, converts)};
  if (form.prefix.empty()) form.prefix.assign(1, '_');
  return form;
}

uint32_t NameSpace(int digits) {
  uint32_t space = 1;
  for (int k = 0; k < digits; ++k) space *= 36;
  return space;
}

// The mangled name of host for salt: "PREF~X7Q.EXT" with three hash
// digits, or with more digits and a shorter prefix where three are used up.
// form is FormOf(host, digits), taken once for all the salts tried.
std::string Mangle(const MangleForm& form, std::string_view host, uint32_t salt, int digits) {
  uint32_t h = Fnv1a(host, salt) % NameSpace(digits);
  const char* alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string hash(static_cast<size_t>(digits), '0');
  for (int k = digits - 1; k >= 0; --k, h /= 36) hash[static_cast<size_t>(k)] = alphabet[h % 36];
  std::string result = form.prefix + "~" + hash;
  if (!form.ext.empty()) result += "." + form.ext;
  return result;
}

// Hash digits a mangled name may have: the shortest prefix is one byte.
constexpr int kFewestDigits = 3;
constexpr int kMostDigits = 6;

// The first mangled name of host that nothing holds. used counts the names
// given so far for each form; a form whose names are all given is passed
// over for the next longer one, so that a directory with more than 36^3
// long names of one prefix and extension does not search a full space
// without end. Every name that three digits can give comes out as before.
// try_take(name) takes name where nothing holds it and says whether it did.
template <typename TryTake>
std::string FirstFreeMangledName(std::string_view host, TryTake&& try_take,
                                 std::map<std::string, uint32_t>* used) {
  for (int digits = kFewestDigits; digits <= kMostDigits; ++digits) {
    MangleForm form = FormOf(host, digits);
    uint32_t& given = (*used)[form.prefix + "~" + std::to_string(digits) + "." + form.ext];
    const uint32_t space = NameSpace(digits);
    if (given >= space) continue;
    // Plain names may hold some of the form's names too, so the search is
    // bounded; a free name is found long before the bound.
    const uint64_t tries = std::min<uint64_t>(uint64_t{8} * space, UINT32_MAX);
    for (uint64_t salt = 0; salt < tries; ++salt) {
      std::string name = Mangle(form, host, static_cast<uint32_t>(salt), digits);
      if (try_take(name)) {
        ++given;
        return name;
      }
    }
  }
  std::abort();  // 36^6 names of one form in one directory: no host holds so many
}

// The names taken so far while a listing is named: an open-addressing
// table of record numbers, keyed by their short names, in 4 bytes a slot.
template <typename ShortOf>
class TakenNames {
 public:
  // short_of(k) is the short name of record k.
  TakenNames(size_t entries, ShortOf short_of) : short_of_(short_of) {
    size_t size = 16;
    while (size < 2 * entries) size *= 2;
    slots_.assign(size, kEmpty);
  }
  // Whether a record holds name; otherwise *slot is where it would go.
  bool Holds(std::string_view name, size_t* slot) const {
    const size_t mask = slots_.size() - 1;
    for (size_t at = Fnv1a(name, 0) & mask;; at = (at + 1) & mask) {
      if (slots_[at] == kEmpty) {
        *slot = at;
        return false;
      }
      if (short_of_(slots_[at]) == name) return true;
    }
  }
  void Take(size_t slot, uint32_t record) { slots_[slot] = record; }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  ShortOf short_of_;
  std::vector<uint32_t> slots_;
};

}  // namespace

std::string PlainShortName(std::string_view host) {
  if (host.empty() || host[0] == '.') return {};
  if (IsAsciiText(host)) {
    // Every entry of every listing read comes here, most of them ASCII:
    // their Shift-JIS form is the name itself, upper-cased byte by byte.
    Text<12> normal;
    if (host.size() > 12 || !NormalizeDosName(host, &normal) || normal.View() != host) return {};
    std::string upper(host);
    for (char& c : upper) c = AsciiUpper(c);
    return upper;
  }
  std::string sjis;
  if (!HostNameToSjis(host, &sjis)) return {};
  Text<12> normal;
  if (sjis.size() > 12 || !NormalizeDosName(sjis, &normal) || normal.View() != sjis) return {};
  return std::string(DosUpperName(sjis).View());
}

std::vector<HostEntry> AssignShortNames(std::vector<HostEntry> entries,
                                        std::vector<size_t>* host_order) {
  DirListing listing;
  for (const HostEntry& e : entries) listing.Read(e.host, e.is_dir);
  listing.Seal();
  std::vector<HostEntry> sorted;
  sorted.reserve(listing.Size());
  for (HostEntryRef e : listing) sorted.push_back(e.Copy());
  if (host_order) {
    // Host order is the order of the names sorted.
    std::vector<size_t> by_host(sorted.size());
    std::iota(by_host.begin(), by_host.end(), size_t{0});
    std::sort(by_host.begin(), by_host.end(),
              [&sorted](size_t a, size_t b) { return NameLess(sorted[a].host, sorted[b].host); });
    *host_order = std::move(by_host);
  }
  return sorted;
}

std::string_view DirListing::HostOf(const Record& r) const {
  if (r.flags & kHostIsShort) return ShortOf(r);
  return std::string_view(names_).substr(r.host_at, r.host_size);
}

HostEntryRef DirListing::RefOf(const Record& r) const {
  return {HostOf(r), ShortOf(r), (r.flags & kDir) != 0};
}

DirListing::Record DirListing::MakeRecord(std::string_view host, std::string_view short_name,
                                          bool is_dir, bool host_is_short) {
  Record r;
  if (host.size() > UINT16_MAX || short_name.size() > sizeof r.short_name) std::abort();
  r.flags = static_cast<uint8_t>((is_dir ? kDir : 0) | (host_is_short ? kHostIsShort : 0));
  r.short_size = static_cast<uint8_t>(short_name.size());
  std::memcpy(r.short_name, short_name.data(), short_name.size());
  if (!host_is_short) {
    r.host_at = static_cast<uint32_t>(names_.size());
    r.host_size = static_cast<uint16_t>(host.size());
    names_.append(host);
  }
  return r;
}

void DirListing::Read(std::string_view host, bool is_dir) {
  // Its plain name for now; Seal decides whether it keeps it. A host name
  // that is its own plain name keeps it (no case twin sorts before the
  // upper-case form), so its bytes need no room of their own.
  const std::string plain = PlainShortName(host);
  records_.push_back(MakeRecord(host, plain, is_dir, !plain.empty() && plain == host));
}

void DirListing::SortByHost() {
  // Each record is sorted by a number made of the first eight bytes of its
  // host name (zero after a shorter one: no host name holds a zero byte),
  // and only numbers that tie compare the names: the names of a
  // collection mostly differ within their first eight bytes, and a sort of
  // numbers moves 16 bytes where one of records moves 20 and calls memcmp.
  struct Keyed {
    uint64_t head;
    uint32_t record;
  };
  const size_t n = records_.size();
  std::vector<Keyed> keyed(n);
  for (size_t k = 0; k < n; ++k) {
    const std::string_view host = HostOf(records_[k]);
    char head[8] = {};
    std::memcpy(head, host.data(), host.size() < sizeof head ? host.size() : sizeof head);
    keyed[k] = {LoadBig<uint64_t>(head), static_cast<uint32_t>(k)};
  }
  std::sort(keyed.begin(), keyed.end(), [this](const Keyed& a, const Keyed& b) {
    if (a.head != b.head) return a.head < b.head;
    return NameLess(HostOf(records_[a.record]), HostOf(records_[b.record]));
  });
  std::vector<Record> sorted;
  sorted.reserve(n);
  for (const Keyed& k : keyed) sorted.push_back(records_[k.record]);
  records_.swap(sorted);
}

void DirListing::Seal(const DirListing* before) {
  SortByHost();
  const size_t n = records_.size();
  TakenNames taken(n, [this](uint32_t k) { return ShortOf(records_[k]); });
  // Plain names first, in host order: of twins the first keeps its own.
  bool mangle = false;
  for (size_t k = 0; k < n; ++k) {
    Record& r = records_[k];
    size_t slot;
    if (r.short_size == 0 || taken.Holds(ShortOf(r), &slot)) {
      if (r.short_size != 0) {
        r.flags |= kLostPlain;
        ++lost_plain_;
      }
      r.short_size = 0;
      std::memset(r.short_name, 0, sizeof r.short_name);  // the room after a name stays zero
      mangle = true;
    } else {
      taken.Take(slot, static_cast<uint32_t>(k));
    }
  }
  if (mangle) {
    // Then each other entry, in host order, takes the first of its
    // mangled names that nothing holds yet.
    std::map<std::string, uint32_t> used;
    for (size_t k = 0; k < n; ++k) {
      if (records_[k].short_size != 0) continue;
      const std::string host(HostOf(records_[k]));
      FirstFreeMangledName(
          host,
          [&](const std::string& name) {
            size_t slot;
            if (taken.Holds(name, &slot)) return false;
            Record& r = records_[k];
            r.short_size = static_cast<uint8_t>(name.size());
            std::memset(r.short_name, 0, sizeof r.short_name);
            std::memcpy(r.short_name, name.data(), name.size());
            taken.Take(slot, static_cast<uint32_t>(k));
            return true;
          },
          &used);
    }
  }
  // Most often every entry that was there before shows the name it showed
  // then; otherwise the names given out so far stand, and the others are
  // named around them.
  if (before != nullptr && before->Size() > 0) {
    for (const Record& r : records_) {
      std::optional<HostEntryRef> was = before->FindHost(HostOf(r));
      if (was && was->short_name != ShortOf(r)) {
        NameAround(*before);
        break;
      }
    }
  }
  SortByShort();
}

void DirListing::SortByShort() {
  const size_t n = records_.size();
  // Sorted with each name's numbers beside its record number: a
  // comparison then reads no record.
  struct Keyed {
    uint64_t high;
    uint32_t low;
    uint32_t record;
  };
  std::vector<Keyed> keyed(n);
  for (size_t k = 0; k < n; ++k) {
    const ShortOrder order = OrderOf(records_[k].short_name);
    keyed[k] = {order.high, order.low, static_cast<uint32_t>(k)};
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
  });
  by_short_.resize(n);
  for (size_t k = 0; k < n; ++k) by_short_[k] = keyed[k].record;
}

void DirListing::NameAround(const DirListing& before) {
  // Rare (a twin went, a name came that a given one holds): plain strings
  // will do.
  const size_t n = records_.size();
  std::vector<std::string> hosts(n), names(n);
  std::vector<bool> dirs(n);
  for (size_t k = 0; k < n; ++k) {
    hosts[k] = std::string(HostOf(records_[k]));
    dirs[k] = (records_[k].flags & kDir) != 0;
  }
  std::set<std::string> taken;
  // The names given out first, then plain names in host order, then
  // mangled ones, as a first read gives them.
  for (size_t k = 0; k < n; ++k) {
    std::optional<HostEntryRef> was = before.FindHost(hosts[k]);
    if (was && taken.insert(std::string(was->short_name)).second) names[k] = was->short_name;
  }
  for (size_t k = 0; k < n; ++k) {
    if (!names[k].empty()) continue;
    std::string plain = PlainShortName(hosts[k]);
    if (!plain.empty() && taken.insert(plain).second) names[k] = plain;
  }
  std::map<std::string, uint32_t> used;
  for (size_t k = 0; k < n; ++k) {
    if (!names[k].empty()) continue;
    names[k] = FirstFreeMangledName(
        hosts[k], [&taken](const std::string& name) { return taken.insert(name).second; }, &used);
  }
  records_.clear();
  names_.clear();
  lost_plain_ = 0;
  for (size_t k = 0; k < n; ++k) {
    records_.push_back(MakeRecord(hosts[k], names[k], dirs[k], hosts[k] == names[k]));
    const std::string plain = PlainShortName(hosts[k]);
    if (!plain.empty() && plain != names[k]) {
      records_.back().flags |= kLostPlain;
      ++lost_plain_;
    }
  }
  as_first_read_ = false;
}

DirListing::Iterator DirListing::After(std::string_view short_name) const {
  static_assert(sizeof(Record::short_name) == kShortRoom);
  if (ShortOrder key; OrderOfName(short_name, &key)) {
    auto it = std::upper_bound(
        by_short_.begin(), by_short_.end(), key,
        [this](const ShortOrder& n, uint32_t k) { return n < OrderOf(records_[k].short_name); });
    return {this, static_cast<size_t>(it - by_short_.begin())};
  }
  auto it = std::upper_bound(
      by_short_.begin(), by_short_.end(), short_name,
      [this](std::string_view n, uint32_t k) { return NameLess(n, ShortOf(records_[k])); });
  return {this, static_cast<size_t>(it - by_short_.begin())};
}

std::optional<HostEntryRef> DirListing::FindShort(std::string_view short_name) const {
  ShortOrder key;
  if (!OrderOfName(short_name, &key)) return std::nullopt;  // no short name is so long
  auto in = [&](const std::vector<Record>& records,
                const std::vector<uint32_t>& order) -> const Record* {
    auto it = std::lower_bound(
        order.begin(), order.end(), key,
        [&records](uint32_t k, const ShortOrder& n) { return OrderOf(records[k].short_name) < n; });
    if (it == order.end() || ShortOf(records[*it]) != short_name) return nullptr;
    return records[*it].flags & kGone ? nullptr : &records[*it];
  };
  const Record* r = in(records_, by_short_);
  if (!r) r = in(added_, added_by_short_);
  if (!r) return std::nullopt;
  return RefOf(*r);
}

std::optional<HostEntryRef> DirListing::FindHost(std::string_view host) const {
  auto it = std::lower_bound(
      records_.begin(), records_.end(), host,
      [this](const Record& r, std::string_view n) { return NameLess(HostOf(r), n); });
  if (it != records_.end() && HostOf(*it) == host && !(it->flags & kGone)) return RefOf(*it);
  auto at = std::lower_bound(
      added_by_host_.begin(), added_by_host_.end(), host,
      [this](uint32_t k, std::string_view n) { return NameLess(HostOf(added_[k]), n); });
  if (at != added_by_host_.end() && HostOf(added_[*at]) == host) return RefOf(added_[*at]);
  return std::nullopt;
}

std::string DirListing::NameIfAdded(std::string_view host) const {
  if (!as_first_read_) return {};
  // The listing is what Seal gives for the directory; this replays its
  // steps for one more entry. Plain names go first, in host order; then
  // each other entry, in host order, takes the first of its mangled names
  // that no entry before it holds.
  auto holds_plain = [](const HostEntryRef& e) { return PlainShortName(e.host) == e.short_name; };
  std::string plain = PlainShortName(host);
  if (!plain.empty()) {
    std::optional<HostEntryRef> e = FindShort(plain);
    if (!e) return plain;  // nobody shows it, so no twin waits for it
    // It keeps its name only as the plain name of an entry before this one.
    if (!holds_plain(*e) || !NameLess(e->host, host)) return {};
  }
  const MangleForm form = FormOf(host, kFewestDigits);
  for (uint32_t salt = 0; salt < kMaxSalts; ++salt) {
    std::string name = Mangle(form, host, salt, kFewestDigits);
    std::optional<HostEntryRef> e = FindShort(name);
    if (!e) return name;
    // Taken before this entry's turn: by a plain name, or by a mangled
    // one that comes first in host order. Otherwise it would take that.
    if (!holds_plain(*e) && !NameLess(e->host, host)) return {};
  }
  return {};
}

void DirListing::Add(std::string_view host, std::string_view short_name, bool is_dir) {
  added_.push_back(MakeRecord(host, short_name, is_dir, host == short_name));
  const std::string plain = PlainShortName(host);
  if (!plain.empty() && plain != short_name) {
    added_.back().flags |= kLostPlain;
    ++lost_plain_;
  }
  const uint32_t k = static_cast<uint32_t>(added_.size() - 1);
  added_by_short_.insert(
      std::lower_bound(
          added_by_short_.begin(), added_by_short_.end(), short_name,
          [this](uint32_t j, std::string_view n) { return NameLess(ShortOf(added_[j]), n); }),
      k);
  added_by_host_.insert(std::lower_bound(added_by_host_.begin(), added_by_host_.end(), host,
                                         [this](uint32_t j, std::string_view n) {
                                           return NameLess(HostOf(added_[j]), n);
                                         }),
                        k);
}

void DirListing::Merge() {
  if (added_.empty()) return;
  Compact();
  const size_t n = records_.size(), m = added_.size();
  std::vector<Record> merged;
  merged.reserve(n + m);
  std::vector<uint32_t> old_at(n), added_at(m);
  for (size_t i = 0, j = 0; i < n || j < m;) {
    if (j == m || (i < n && NameLess(HostOf(records_[i]), HostOf(added_[added_by_host_[j]])))) {
      old_at[i] = static_cast<uint32_t>(merged.size());
      merged.push_back(records_[i++]);
    } else {
      added_at[added_by_host_[j]] = static_cast<uint32_t>(merged.size());
      merged.push_back(added_[added_by_host_[j++]]);
    }
  }
  std::vector<uint32_t> by_short;
  by_short.reserve(n + m);
  for (size_t i = 0, j = 0; i < n || j < m;) {
    if (j == m ||
        (i < n && NameLess(ShortOf(records_[by_short_[i]]), ShortOf(added_[added_by_short_[j]])))) {
      by_short.push_back(old_at[by_short_[i++]]);
    } else {
      by_short.push_back(added_at[added_by_short_[j++]]);
    }
  }
  records_ = std::move(merged);
  by_short_ = std::move(by_short);
  // Their room goes back: a directory filled by additions alone keeps
  // none of it once merged.
  std::vector<Record>().swap(added_);
  std::vector<uint32_t>().swap(added_by_short_);
  std::vector<uint32_t>().swap(added_by_host_);
}

void DirListing::Compact() {
  if (gone_ == 0) return;
  // new_at[k]: the number record k has once the removed ones are dropped.
  constexpr uint32_t kDropped = UINT32_MAX;
  std::vector<uint32_t> new_at(records_.size());
  size_t kept = 0;
  for (size_t k = 0; k < records_.size(); ++k) {
    if (records_[k].flags & kGone) {
      new_at[k] = kDropped;
      continue;
    }
    new_at[k] = static_cast<uint32_t>(kept);
    records_[kept++] = records_[k];
  }
  records_.resize(kept);
  size_t at = 0;
  for (uint32_t k : by_short_) {
    if (new_at[k] != kDropped) by_short_[at++] = new_at[k];
  }
  by_short_.resize(at);
  gone_ = 0;
}

bool DirListing::Remove(std::string_view host) {
  auto it = std::lower_bound(
      records_.begin(), records_.end(), host,
      [this](const Record& r, std::string_view n) { return NameLess(HostOf(r), n); });
  if (it != records_.end() && HostOf(*it) == host && !(it->flags & kGone)) {
    // Its bytes among the names stay until the directory is read again.
    if (it->flags & kLostPlain) --lost_plain_;
    it->flags |= kGone;
    if (++gone_ > std::max(kMinGone, records_.size() / kGoneShare)) Compact();
    return true;
  }
  auto at = std::lower_bound(
      added_by_host_.begin(), added_by_host_.end(), host,
      [this](uint32_t k, std::string_view n) { return NameLess(HostOf(added_[k]), n); });
  if (at == added_by_host_.end() || HostOf(added_[*at]) != host) return false;
  const uint32_t gone = *at;
  if (added_[gone].flags & kLostPlain) --lost_plain_;
  added_.erase(added_.begin() + gone);
  for (std::vector<uint32_t>* order : {&added_by_host_, &added_by_short_}) {
    order->erase(std::find(order->begin(), order->end(), gone));
    for (uint32_t& k : *order) {
      if (k > gone) --k;
    }
  }
  return true;
}

bool DirListing::HasTwinWaitingFor(std::string_view plain, std::string_view host) const {
  if (lost_plain_ == 0) return false;
  auto waits = [&](const Record& r) {
    return (r.flags & (kLostPlain | kGone)) == kLostPlain && HostOf(r) != host &&
           PlainShortName(HostOf(r)) == plain;
  };
  return std::any_of(records_.begin(), records_.end(), waits) ||
         std::any_of(added_.begin(), added_.end(), waits);
}

}  // namespace pixo
