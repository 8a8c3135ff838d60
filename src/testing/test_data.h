/// The real archives and images of tests/data, for every test binary that
/// reads them (tests/data/PROVENANCE.md says where each file comes from).
/// The build passes the folder as PIXO_TEST_DATA.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace pixo_testing {

/// The host path of `relative` (such as "zip/zip2_legacy_shrink.zip") in the
/// data folder.
inline std::string TestDataPath(const std::string& relative) {
  return std::string(PIXO_TEST_DATA) + "/" + relative;
}

/// The bytes of a data file. A file that cannot be read or is empty throws,
/// so that the test reading it fails instead of testing nothing.
inline std::string ReadTestData(const std::string& relative) {
  const std::string path = TestDataPath(relative);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open test data " + path);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  if (bytes.empty()) throw std::runtime_error("empty test data " + path);
  return bytes;
}

/// The names of the regular files in a data folder (such as "lzh"), sorted;
/// empty when the folder is missing. A suite that runs once per file also
/// checks that the list is not empty, since a suite with no cases passes.
inline std::vector<std::string> TestDataFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(TestDataPath(folder), ec)) {
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace pixo_testing
