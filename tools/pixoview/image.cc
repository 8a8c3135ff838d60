#include "image.h"

namespace pixoview {

std::string TrimField(std::string_view field) {
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  while (!field.empty() && blank(field.front())) field.remove_prefix(1);
  while (!field.empty() && blank(field.back())) field.remove_suffix(1);
  return std::string(field);
}

}  // namespace pixoview
