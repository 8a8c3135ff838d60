/// The environment as the DOS side sees it: names without regard to
/// letter case, values in Shift-JIS, PATH in DOS form and TMP always there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/host_resolve.h"

namespace pixo {

/// The host value of a variable, its name matched without regard to
/// letter case; false when it is not set.
bool FindHostEnv(std::string_view name, std::string* value);

/// The most a DOS environment value holds.
inline constexpr size_t kDosEnvValueMax = 255;

/// The value the DOS side sees for name (not PATH: see DosPathValue);
/// empty when unset.
std::string DosEnvValue(std::string_view name, bool utf8_locale);

/// PATH as the DOS side sees it. The host DOSPATH as it stands, when set.
/// Otherwise the directory of the running program first (the archivers
/// and the viewer that come with pixo live there), then the host PATH's
/// entries that are existing directories on mapped drives, each in DOS
/// form followed by ';'. An entry that would take the value past 255
/// bytes is left out whole, never cut, and goes to *left_out (its host
/// path and DOS path).
std::string DosPathValue(HostFs& fs, const std::string& program_host_dir,
                         std::vector<std::string>* left_out);

}  // namespace pixo
