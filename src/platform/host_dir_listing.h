/// The entries of one host directory with their short names, held
/// compactly: a directory of hundreds of thousands of files is listed at
/// a few dozen bytes an entry.
///
/// Each entry is a fixed record of 20 bytes: its 8.3 name in place, and
/// where its host name lies in one block of names shared by the whole
/// listing (nothing at all where the host name is the short name itself,
/// as with the upper-case names of a DOS collection). The records are in
/// host name order, and one array of 32-bit record numbers gives the short
/// name order. What the layer adds is kept apart in the same form until it
/// is merged in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pixo {

struct HostEntry {
  std::string host;        // the host name, UTF-8 bytes
  std::string short_name;  // its 8.3 name in Shift-JIS, upper case
  bool is_dir = false;
};

/// An entry as a listing holds it: the views stay good until the listing
/// changes.
struct HostEntryRef {
  std::string_view host;
  std::string_view short_name;
  bool is_dir = false;
  HostEntry Copy() const { return {std::string(host), std::string(short_name), is_dir}; }
};

/// Gives each entry its short name. A host name whose Shift-JIS form is a
/// valid 8.3 name keeps that name upper-cased; of entries that would show
/// the same short name the first in host byte order keeps it. Every other
/// entry gets PREFIX~XYZ.EXT: up to four bytes of its base, three base-36
/// digits of a hash of the host name, up to three bytes of its extension.
/// The result is sorted by short name; host_order, when given, receives the
/// indices into it in host name order.
std::vector<HostEntry> AssignShortNames(std::vector<HostEntry> entries,
                                        std::vector<size_t>* host_order = nullptr);

/// The short name a host name shows as it stands; empty when it has none.
std::string PlainShortName(std::string_view host);

/// The order of host names and of short names: bytes, unsigned.
bool NameLess(std::string_view a, std::string_view b);

class DirListing {
 public:
  /// Takes one entry of a directory being read. Host names are at most
  /// NAME_MAX bytes; each is read once.
  void Read(std::string_view host, bool is_dir);
  /// Gives every entry read its short name (as AssignShortNames does):
  /// the listing can then be searched. before: the listing of the same
  /// directory read earlier in the run, where there is one; an entry that
  /// is still there keeps the name it showed then (a short name stays its
  /// entry's for the run), and the others take theirs around those.
  void Seal(const DirListing* before = nullptr);
  /// Whether every entry shows the name a first read of the directory
  /// gives it now: false once an entry keeps a name that a first read
  /// would give otherwise (its case twin went, one that came sorts before
  /// it).
  bool AsFirstRead() const { return as_first_read_; }
  /// The layer removes an entry whose going would give others other names
  /// at a first read: they keep theirs for the run.
  void NoLongerAsFirstRead() { as_first_read_ = false; }

  size_t Size() const { return records_.size() - gone_ + added_.size(); }

  std::optional<HostEntryRef> FindShort(std::string_view short_name) const;
  std::optional<HostEntryRef> FindHost(std::string_view host) const;
  /// The short name host would show if it were added now, where adding it
  /// changes no other entry's short name; empty where it would (it would
  /// take a name another entry shows, or one a later entry would have to
  /// give up), and where the listing is not as a first read gives it (the
  /// name could not be foreseen for a later run).
  std::string NameIfAdded(std::string_view host) const;
  /// How many additions are kept apart (Merge brings them in).
  size_t Additions() const { return added_.size(); }

  /// A new entry, under the short name it shows; neither name is there.
  void Add(std::string_view host, std::string_view short_name, bool is_dir);
  /// Takes host out; false when it is not there. Other entries keep their
  /// names: the caller knows whether a read would give them others. Its
  /// record stays, marked, until an eighth of the records are such: a
  /// directory emptied one entry at a time costs no move of all the rest
  /// for each.
  bool Remove(std::string_view host);
  /// Brings the additions into the records and the short name order.
  void Merge();
  /// Whether an entry other than host shows a mangled name while its plain
  /// name is plain (a case twin that would take that name once it is
  /// free).
  bool HasTwinWaitingFor(std::string_view plain, std::string_view host) const;

  /// The entries in short name order; the additions must be merged in
  /// (Merge).
  class Iterator {
   public:
    Iterator(const DirListing* l, size_t k) : l_(l), k_(k) { SkipRemoved(); }
    HostEntryRef operator*() const { return l_->RefOf(l_->records_[l_->by_short_[k_]]); }
    Iterator& operator++() {
      ++k_;
      SkipRemoved();
      return *this;
    }
    bool operator!=(const Iterator& o) const { return k_ != o.k_; }

   private:
    void SkipRemoved() {
      while (k_ < l_->by_short_.size() && (l_->records_[l_->by_short_[k_]].flags & kGone)) ++k_;
    }
    const DirListing* l_;
    size_t k_;
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, by_short_.size()}; }
  /// The first entry whose short name comes after short_name.
  Iterator After(std::string_view short_name) const;

 private:
  static constexpr uint8_t kDir = 1;
  static constexpr uint8_t kHostIsShort = 2;
  static constexpr uint8_t kGone = 4;       // removed; dropped by Compact
  static constexpr uint8_t kLostPlain = 8;  // its plain name is another's
  struct Record {
    uint32_t host_at = 0;  // where the host name starts in names_
    uint16_t host_size = 0;
    uint8_t flags = 0;
    uint8_t short_size = 0;  // 0 while the entry waits for a mangled name
    // Zero after the name: a search compares the whole room as numbers.
    char short_name[12] = {};
  };
  static_assert(sizeof(Record) == 20);

  HostEntryRef RefOf(const Record& r) const;
  std::string_view HostOf(const Record& r) const;
  static std::string_view ShortOf(const Record& r) { return {r.short_name, r.short_size}; }
  Record MakeRecord(std::string_view host, std::string_view short_name, bool is_dir,
                    bool host_is_short);
  // Drops the records of removed entries.
  void Compact();
  // Names the records again, the names of before first (see Seal).
  void NameAround(const DirListing& before);
  // Orders the records by their host names.
  void SortByHost();
  // Orders by_short_ by the records' short names.
  void SortByShort();

  std::string names_;               // the host names that are not short names
  std::vector<Record> records_;     // in host name order
  std::vector<uint32_t> by_short_;  // numbers of records_, in short name order
  // Additions, in the order made, and their numbers in either order.
  std::vector<Record> added_;
  std::vector<uint32_t> added_by_short_;
  std::vector<uint32_t> added_by_host_;
  size_t gone_ = 0;        // records of removed entries
  size_t lost_plain_ = 0;  // entries marked kLostPlain
  bool as_first_read_ = true;
};

}  // namespace pixo
