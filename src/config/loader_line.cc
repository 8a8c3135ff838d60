#include "config/loader_line.h"

namespace pixo {

void ReadLoaderLine(const Text255& line, LoaderEntry& entry) {
  int e = line.Pos('=');
  int d = line.Pos('.');

  // The bounds cut first, so a space among the first bytes costs room.
  entry.ext = line.Sub(2, e - 2);
  entry.ext.RemoveAll(' ');

  // The count d - 1 runs from the start of the line, not from the "=":
  // with a three-letter extension it takes the program's extension and
  // the separator after it, which goes as a space.
  entry.name.Clear();
  if (d != 0) entry.name = line.Sub(e + 1, d - 1);
  entry.name.RemoveAll(' ');

  // Behind the dot, three bytes of program extension and one separator.
  entry.args = line.Sub(d + 5, Text<24>::Capacity());
}

}  // namespace pixo
