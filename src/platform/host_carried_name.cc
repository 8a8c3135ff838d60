#include "platform/host_carried_name.h"

#include <sys/stat.h>

#include "platform/host_names.h"
#include "platform/host_resolve.h"

namespace pixo {

std::string CarriedHostName(DirCache& cache, const std::string& host_dir, std::string_view dos_name,
                            const CopySource& source) {
  if (source.short_name.empty() || dos_name != source.short_name) return {};
  std::string carried = source.host_path.substr(source.host_path.rfind('/') + 1);
  std::string plain;
  if (SjisToHostName(dos_name, &plain) && carried == plain) return {};  // nothing to carry
  // The second run looks the copy up by its DOS name: the carried name
  // must show as exactly that, now and after every later addition that
  // changes no other name.
  if (cache.NameIfAdded(host_dir, carried) != dos_name) return {};
  struct stat held;
  if (lstat(JoinHost(host_dir, carried).c_str(), &held) == 0) return {};
  return carried;
}

}  // namespace pixo
