/// Files being created under a new name: each is written where no name
/// shows it and put under its real name only when it is complete, never
/// over an entry. A copy cut short (a failure, a signal, a killed process)
/// therefore never stands under a real name, where it would pass for a
/// file of its own.
///
/// Where the file system can (O_TMPFILE), the file has no name at all
/// while it is written and a hard link gives it its real one: a killed
/// process leaves nothing behind. Elsewhere it is written under a
/// temporary name, which starts with a dot and a fixed prefix that DOS
/// never lists, and renamed. The writer holds a lock on its temporary file
/// for as long as it is open, so a leftover one (its writer killed) is
/// told from one being written: its lock is free and its process is gone.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace pixo {

class DirHandles;

/// A file being created: where it is written and the name it is for.
struct PendingTarget {
  std::string dir;  // the host directory that holds both names
  // The temporary name it is written under. A file with no name (unnamed)
  // has one that is never on the disk: a key of the file for the layer.
  std::string temp_leaf;
  bool unnamed = false;    // written with no name at all (O_TMPFILE)
  std::string final_leaf;  // the host name Create resolved for it: its DOS name
  // The source's host name, where a copy carries it (host_carried_name.h).
  std::string carried_leaf;
  // A descriptor of dir, opened without following a link, which every
  // name of the target is relative to: the file lands in the directory
  // that was examined, whatever is put at its path meanwhile. The target
  // owns it, or holds it pinned in the table of kept directories
  // (DirHandles::Pin of host_dir_handles.h) where pinned_in says which;
  // -1: names are taken by their path.
  int dir_fd = -1;
  DirHandles* pinned_in = nullptr;
  std::string TempPath() const { return dir + "/" + temp_leaf; }
  int At() const { return dir_fd >= 0 ? dir_fd : AT_FDCWD; }
  std::string Name(const std::string& leaf) const { return dir_fd >= 0 ? leaf : dir + "/" + leaf; }
  // Lets go of dir_fd: closed, or given back to the table it is pinned in.
  void CloseDir();
};

/// The calls that make a file with no name and give a finished file its
/// name without replacing an entry. A test replaces them to stand for a
/// file system that has none of them (FAT and exFAT through FUSE give
/// EOPNOTSUPP, EINVAL or ENOSYS, and EPERM).
struct PlacingCalls {
  int (*rename_noreplace)(int dir_fd, const char* from, const char* to);
  int (*link)(int dir_fd, const char* from, const char* to);
  // A new file with no name in dir_fd, open for reading and writing: the
  // descriptor, or -1 with errno.
  int (*open_unnamed)(int dir_fd, mode_t mode);
  // Gives the file open as fd the name to in dir_fd, never over an entry.
  int (*link_unnamed)(int fd, int dir_fd, const char* to);
};
PlacingCalls& PlacingCallsForTest();

/// A fresh name of this process for an entry on its way out: the erase
/// by identity moves it there first. A leftover sweep leaves such names
/// alone.
std::string ErasingName();

/// Whether a host name is a temporary name of a file being created.
bool IsPendingTargetName(std::string_view host_leaf);

/// Makes a new empty temporary file in target->dir with the permission
/// bits mode (less the umask), open for reading and writing and locked,
/// and records its name in target->temp_leaf. The descriptor, or -1 with
/// errno set. The name stays behind when the process ends before the file
/// is placed: the caller keeps fatal signals off until it has noted it.
int OpenPendingTarget(PendingTarget* target, mode_t mode);

/// Whether target's directory may hold unnamed files: it has a descriptor,
/// and its file system has not shown that it makes none.
bool UnnamedTargetsIn(const PendingTarget& target);

/// The same as OpenPendingTarget for a file with no name at all in
/// target->dir_fd (O_TMPFILE), which sets target->unnamed: nothing is left
/// behind, whenever the process ends. -1 with errno set; where the file
/// system makes no such files, UnnamedTargetsIn is false from then on.
int OpenUnnamedTarget(PendingTarget* target, mode_t mode);

/// The host name a completed file takes in its directory: the one it
/// carries from its source where it has one, otherwise its DOS name. The
/// one place that decides it.
std::string FinalHostName(const PendingTarget& target);

/// Gives the file being created, open as fd, its final name, never over
/// an existing entry, and puts that name into *leaf: FinalHostName's, or
/// the DOS name where a carried name cannot be had after all (taken
/// meanwhile, or one this file system cannot hold). 0, or the errno of the
/// failure (EEXIST when the name was taken meanwhile). The temporary name
/// is gone afterwards either way. An unnamed file is placed while it is
/// open (a named one may be closed already: fd is then -1).
int PlacePendingTarget(const PendingTarget& target, int fd, std::string* leaf);

/// Puts the directory's entries on the disk (after a rename or a link).
int SyncDirectory(const PendingTarget& target);

/// Removes the temporary files that killed runs left in dir. The number
/// removed.
int SweepLeftoverTargets(const std::string& dir);

}  // namespace pixo
