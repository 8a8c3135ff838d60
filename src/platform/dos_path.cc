/*
 * Splits DOS paths and builds absolute ones without taking the 0x5C inside a Shift-JIS character
 * for a separator. The splitting functions look only at the text they are given. ExpandPath also
 * asks the Dos object for current directories: it upper-cases a copy, settles the drive, then
 * feeds that drive's directory (for a relative path) and the path's own parts through AddComponent
 * into one result.
 */
#include "platform/dos_path.h"

#include "platform/sjis.h"

namespace pixo {

bool StartsWithDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && !IsSjisLeadByte(static_cast<uint8_t>(path[0]));
}

bool EndsWithSeparator(std::string_view path) {
  return !path.empty() && path.back() == '\\' && !IsSjisTrailByteAt(path, path.size() - 1);
}

// The returned name is a view into pattern, so it is valid only while the caller's text lives.
SearchParts SplitSearchPattern(std::string_view pattern) {
  size_t split = SjisFindLast(pattern, '\\');
  if (split == std::string_view::npos && StartsWithDrive(pattern)) split = 1;
  SearchParts parts;
  if (split != std::string_view::npos) {
    parts.dir = pattern.substr(0, split + 1);
    parts.name = pattern.substr(split + 1);
  } else {
    parts.name = pattern;
  }
  // "d:*.*" gives "d:.", the current directory of that drive; "C:\PICS\" stays as it is.
  if (parts.dir.empty() || parts.dir.back() == ':') parts.dir += '.';
  return parts;
}

size_t DirPartLength(std::string_view path) {
  if (SjisSingleBytesOnly(path)) {
    const size_t last = path.find_last_of("\\:");
    return last == std::string_view::npos ? 0 : last + 1;
  }
  size_t dir_end = 0;
  for (SjisChar c : SjisChars(path)) {
    if (c.Is('\\') || c.Is(':')) dir_end = c.pos + 1;
  }
  return dir_end;
}

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  size_t dir_end = DirPartLength(path);
  parts.dir = path.substr(0, dir_end);
  std::string_view rest = path.substr(dir_end);
  // Only the rest is searched, so "C:\A.B\NOEXT" has no extension.
  size_t dot = SjisFindLast(rest, '.');
  if (dot == std::string_view::npos) {
    parts.name = rest;
  } else {
    parts.name = rest.substr(0, dot);
    parts.ext = rest.substr(dot);
  }
  return parts;
}

namespace {

// Appends one component to an absolute path being built ("X:\..."),
// resolving "." and "..".
void AddComponent(Text255& out, std::string_view part) {
  if (part.empty() || part == ".") return;
  if (part == "..") {
    // Drop the last component, never the root "X:\".
    size_t cut = SjisFindLast(out.View(), '\\');
    // The root is three bytes long. "C:\A\B" is cut at 4 to "C:\A"; "C:\PIXO" has its `\` at 2, so
    // 3 bytes are kept.
    if (out.Length() > 3 && cut != std::string_view::npos) {
      out.Truncate(cut < 3 ? 3 : static_cast<int>(cut));
    }
    return;
  }
  // A 0x5C that ends a double-byte character (表) closes no component.
  if (!EndsWithSeparator(out.View())) out.Append('\\');
  out.Append(part);
}

void AddComponents(Text255& out, std::string_view rest) {
  ForEachSjisPart(rest, "\\", [&out](std::string_view part) { AddComponent(out, part); });
}

}  // namespace

Text255 ExpandPath(Dos& dos, std::string_view path) {
  Text255 upper(path);
  // Single-byte slashes are separators too (most paths hold none).
  if (upper.View().find('/') != std::string_view::npos) {
    for (SjisChar c : SjisChars(upper.View())) {
      if (c.Is('/')) upper.Set(static_cast<int>(c.pos) + 1, '\\');
    }
  }
  SjisUpperCase(upper);
  // p points into upper, which must not change from here on.
  std::string_view p = upper.View();

  Text255 current;
  (void)dos.GetCurrentDir(0, &current);  // a failed query gives C:, as the next line says
  char drive = current.Empty() ? 'C' : current.bytes[0];
  if (StartsWithDrive(p)) {
    drive = p[0];
    p.remove_prefix(2);
  }

  Text255 out;
  out.Append(drive);
  out.Append(":\\");
  if (p.empty() || p[0] != '\\') {
    Text255 base;
    // Drive numbers count from 1 for A, so D asks for 4.
    uint8_t number = static_cast<uint8_t>(drive >= 'A' && drive <= 'Z' ? drive - 'A' + 1 : 0);
    if (dos.GetCurrentDir(number, &base) == kDosOk && base.Length() > 3) {
      AddComponents(out, base.From(4));
    }
  }
  AddComponents(out, p);
  // AddComponent leaves no `\` after a part, so "tmp\" gets its own back here; a bare "C:\"
  // already ends in one.
  if (EndsWithSeparator(p) && out.Last() != '\\') {
    out.Append('\\');
  }
  return out;
}

}  // namespace pixo
