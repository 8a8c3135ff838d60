#include "platform/host_errors.h"

#include <cerrno>

#include "platform/dos.h"

namespace pixo {

int DosCodeFromErrno(int err, bool writing) {
  switch (err) {
    case 0:
      return kDosOk;
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EILSEQ:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EEXIST:
    case ENOTEMPTY:
    case EISDIR:
    case EROFS:
    case EBUSY:
    case ETXTBSY:
      return kDosAccessDenied;
    case EBADF:
      return kDosInvalidHandle;
    default:
      return writing ? kDosWriteFault : kDosReadFault;
  }
}

}  // namespace pixo
