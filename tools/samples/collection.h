/// The bundled sample collection: which files it holds, who drew them, and
/// the pixo.def whose author groups it is meant to be sorted with.
#pragma once

#include <string>
#include <vector>

namespace samples {

struct SampleFile {
  std::string name;  // 8.3 name, upper case
  std::string data;
};

/// Every file of the collection, images and archives, in name order.
/// Throws std::runtime_error when an archive cannot be made.
std::vector<SampleFile> Collection();

/// The pixo.def for sorting the collection: PIXOVIEW.EXE for .MAG and .PI,
/// and author groups that gather name variants. CR LF line ends, Shift-JIS.
std::string CollectionDef();

/// Writes Collection() into dir (which must exist); false with *error filled
/// when a file cannot be written.
bool WriteCollection(const std::string& dir, std::string* error);

}  // namespace samples
