/// Directories that must be this user's alone: the private temporary base
/// and the work directory inside a temporary base. Nothing here follows a
/// symbolic link at the entry it looks at.
#pragma once

#include <string>

namespace pixo {

/// True when host_path is a directory (not a link to one) owned by this
/// user that neither group nor others may write to. *why says what it is
/// instead.
bool IsPrivateHostDir(const std::string& host_path, std::string* why);

/// 0 when host_path is a directory of this user's own, not a link;
/// 2 when nothing is there (not even a dangling link); 5 otherwise.
int OwnHostDirCode(const std::string& host_path);

/// Takes every right of group and others from the directory at host_path
/// when it is this user's own and no link; anything else is left as it is.
void CloseUpOwnDir(const std::string& host_path);

/// Removes the directory at host_path and everything below it, whatever
/// the modes, names and kinds of the entries: a symbolic link is removed
/// as a link and its target is never touched. The directory itself must
/// be this user's own and no link. 0 when nothing is left (or nothing was
/// there); otherwise a DOS error code.
int RemoveHostTree(const std::string& host_path);

/// The private temporary base when the environment names none:
/// "pixo-UID" under $XDG_RUNTIME_DIR, else under $TMPDIR, else under
/// /tmp, made with mode 0700 when missing. True and its host path when it
/// is a directory of this user's alone (IsPrivateHostDir); false and the
/// reason otherwise, with nothing changed but the directory made.
bool PreparePrivateTempBase(std::string* host_dir, std::string* problem);

}  // namespace pixo
