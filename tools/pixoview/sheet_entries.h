/// What a sheet shows: the files given, and in each directory given its
/// MAG, PI and FAR files (by their extension, in any case) in name order.
#pragma once

#include <string>
#include <vector>

namespace pixoview {

struct SheetEntry {
  std::string path;  // host path, as it is opened
  std::string name;  // the last component, for the label
};

/// The entries of the arguments in their order. With folders, a file stands
/// for the directory that holds it (once for files of one directory in a
/// row): what a viewer line of pixo's filer gives, one file at a time. A
/// directory that cannot be read adds a line to *errors and nothing else.
std::vector<SheetEntry> CollectSheetEntries(const std::vector<std::string>& args, bool folders,
                                            std::vector<std::string>* errors);

/// True for a name whose extension is .MAG, .PI or .FAR in any case.
bool HasPictureExtension(const std::string& name);

}  // namespace pixoview
