/// The host name a copy carries over from its source.
///
/// The logic names a copy by its source's short name (AVER~GMW.MAG for
/// "a very long file name for small64.MAG"), and a host file of that name
/// would lose the real one for good. So where a new file's DOS name is the
/// short name of the file it is copied from, it takes the source's host
/// name instead, provided that name shows under the same short name in the
/// target directory and takes no name from another entry there. A
/// collision extension (.000 to .009), a name that would show otherwise,
/// or one an entry DOS does not see holds, keep the DOS name.
#pragma once

#include <string>
#include <string_view>

#include "platform/host_dir_cache.h"
#include "platform/host_files.h"

namespace pixo {

/// The source's host name for a file the logic makes under dos_name (its
/// short name, upper case) in host_dir; empty where the copy keeps its DOS
/// name.
std::string CarriedHostName(DirCache& cache, const std::string& host_dir, std::string_view dos_name,
                            const CopySource& source);

}  // namespace pixo
