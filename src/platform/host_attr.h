/// DOS attribute words of host entries: the directory and read-only bits
/// from the host's file type and owner-write bit, hidden, system and a
/// cleared archive bit from the extended attribute user.DOSATTRIB (the
/// text "0x" and the byte in hex, as Samba writes it), hidden also for a
/// host name that starts with a dot.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace pixo {

/// The attribute word of the entry at host_path (st is its stat). fd,
/// where given, is a descriptor of that very entry (a kept directory
/// handle, a copy's source open for reading): its record is read through it, with no path walked.
uint16_t HostAttr(const std::string& host_path, const struct stat& st, int fd = -1);

/// Whether the record of the entry st is known already (read at the ctime
/// st shows): HostAttr then reads nothing, and needs no descriptor.
bool HostAttrRecordKnown(const struct stat& st);

/// GetAttr's word for the entry at host_path (st is its stat, links
/// followed; not a drive's root): HostAttr, or kAttrLinkedDir where the
/// entry is a symbolic link to a directory.
uint16_t HostEntryAttr(const std::string& host_path, const struct stat& st);

/// Whether the directory at host_path (st: its stat, links followed) is a
/// symbolic link itself.
bool IsLinkToDir(const std::string& host_path, const struct stat& st);

/// Forgets what user.DOSATTRIB of the entry st held: it is gone, and its
/// inode may come back as another entry within the tick of its ctime.
void ForgetHostAttr(const struct stat& st);

/// Sets the attribute word: 0x01 through the write permission bits, the
/// other bits through user.DOSATTRIB (removed when they are the default).
/// 0 or a DOS code: 5 when the file system keeps no extended attributes
/// and a bit other than the default is asked for, or the volume bit is.
int SetHostAttr(const std::string& host_path, uint16_t attr);
/// The same for the file open on fd, whatever name it has now (or none:
/// a file deleted while it is open keeps its handle).
/// never_had_record: the file is known to have no user.DOSATTRIB (one this
/// process has just made), so none is removed.
int SetHostAttrOfOpenFile(int fd, uint16_t attr, bool never_had_record = false);

/// Packed DOS date-time (date << 16 | time) of a host time, in local time;
/// times before 1980 give 1980-01-01 00:00:00.
uint32_t PackDosTime(time_t t);

/// The host time of a packed DOS date-time read as local time.
time_t UnpackDosTime(uint32_t date_time);

}  // namespace pixo
