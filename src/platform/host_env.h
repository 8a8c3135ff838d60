/// The environment as the DOS side sees it: names without regard to
/// letter case, values in Shift-JIS, PATH in DOS form and TMP always there.
#pragma once

#include <string>
#include <string_view>

#include "platform/host_resolve.h"

namespace pixo {

/// The host value of a variable, its name matched without regard to
/// letter case; false when it is not set.
bool FindHostEnv(std::string_view name, std::string* value);

/// The value the DOS side sees for name; empty when unset. PATH is the
/// host DOSPATH as it stands, or else the host PATH's entries that are
/// existing directories on mapped drives, each in DOS form followed by
/// ';'. TMP, when the host has none, is the DOS path of $TMPDIR or /tmp.
std::string DosEnvValue(HostFs& fs, std::string_view name, bool utf8_locale);

}  // namespace pixo
