/// The bundled sample collection: which files it holds, who drew them, and
/// the pixo.def whose author groups it is meant to be sorted with.
#pragma once

#include <string>
#include <vector>

#include "zip_writer.h"

namespace samples {

struct SampleFile {
  std::string name;                        // 8.3 name, upper case
  std::string data;                        // the bytes, for every file but a ZIP archive
  std::vector<ArchiveMember> zip_members;  // a ZIP archive: written through libarchive
};

/// Every file of the collection, images and archives, in name order.
std::vector<SampleFile> Collection();

/// The pixo.def for sorting the collection: PIXOVIEW.EXE for .MAG and .PI,
/// and author groups that gather name variants. CR LF line ends, Shift-JIS.
std::string CollectionDef();

/// Writes Collection() into dir (which must exist); false with *error filled
/// when a file cannot be written.
bool WriteCollection(const std::string& dir, std::string* error);

}  // namespace samples
