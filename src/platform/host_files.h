/// Open files of the host layer: DOS handles over host descriptors, and
/// what DOS does at close (a date-time that was set is kept even when the
/// last writes came after it).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>

namespace pixo {

class HostFiles {
 public:
  ~HostFiles();
  /// A DOS handle for an open host descriptor: a created file, open for
  /// reading and writing, or one opened for reading only. Created files
  /// are removed if a fatal signal comes before they are closed.
  int Add(int fd, const std::string& host_path, bool created);
  int Read(int handle, void* buffer, uint16_t count, uint16_t* done);
  int Write(int handle, const void* buffer, uint16_t count, uint16_t* done);
  int Size(int handle, int32_t* size);
  int GetTime(int handle, uint32_t* date_time);
  int SetTime(int handle, uint32_t date_time);
  /// Closes. Closing changes no directory: the names were made when the
  /// file was created.
  int Close(int handle);

 private:
  struct Open {
    int fd = -1;
    std::string host_path;
    int created_slot = -1;
    bool time_set = false;
    bool written_since_time = false;  // the time must be set again on close
    uint32_t date_time = 0;
    // A file open for reading only is looked at once: its size and time
    // are asked for several times while it is copied.
    bool read_only = false;
    bool have_stat = false;
    struct stat st {};
  };
  // The stat of an open file; 0 or the DOS error.
  int StatOf(Open& f, const struct stat** st);
  std::map<int, Open> open_;
  int next_ = 5;  // 0-4 are the standard handles of DOS
};

}  // namespace pixo
