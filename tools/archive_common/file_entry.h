/// Testing or extracting one file entry of an archive, the same in both
/// archivers once the archive format has decoded the entry's name: the
/// report lines, the "- OK" and "- extracted" lines and the written file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "command.h"
#include "destination.h"
#include "entry_name.h"

namespace archive_common {

/// Decodes the entry's bytes into `file`, or only checks them when `file`
/// is null; false with `error` set when they cannot be decoded.
using DecodeInto = std::function<bool(EntryFile* file, std::string* error)>;

/// Tests the entry (command kTest) or extracts it into `dest` as
/// `name.host_name` with the modification time `mtime`, once `dest` admits
/// its declared size; reports a problem as `program: shown: ...`. False
/// when the entry failed (and `dest.stopped()` when the archive must stop).
bool TestOrExtractFile(const char* program, const Command& command, const std::string& shown,
                       const EntryName& name, Destination& dest, uint64_t declared_size,
                       std::optional<int64_t> mtime, const DecodeInto& decode);

/// The exit status of an archive stopped for the disk's sake.
inline constexpr int kStatusStopped = 3;

/// Ends an extraction that `dest` stopped: removes what it extracted and
/// says so. The exit status kStatusStopped.
int EndStoppedExtraction(const char* program, const std::string& archive, Destination& dest);

}  // namespace archive_common
