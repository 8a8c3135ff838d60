#include "platform/host_carried_name.h"

#include "platform/host_names.h"

namespace pixo {

std::string CarriedHostName(DirCache& cache, const std::string& host_dir, std::string_view dos_name,
                            const CopySource& source) {
  if (source.short_name.empty() || dos_name != source.short_name) return {};
  std::string carried = source.host_path.substr(source.host_path.rfind('/') + 1);
  std::string plain;
  if (SjisToHostName(dos_name, &plain) && carried == plain) return {};  // nothing to carry
  // The second run looks the copy up by its DOS name: the carried name
  // must show as exactly that, now and after every later addition that
  // changes no other name. An entry DOS does not see (a FIFO, a dangling link) that holds the
  // name is found when the copy is placed: the name is never put over an
  // entry, and the DOS name is taken instead.
  return cache.NameIfAdded(host_dir, carried) == dos_name ? carried : std::string();
}

}  // namespace pixo
