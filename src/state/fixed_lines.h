/// The program's own fixed texts, byte for byte as it shows them (Shift-JIS
/// where they are Japanese), in the one place that the code that prints
/// them and the tests that look for them share.
#pragma once

#include <string_view>

namespace pixo::lines {

/// "はコピー出来ませんでした." (was not copied), after the file's path.
inline constexpr std::string_view kNotCopied =
    "\x82\xcd\x83\x52\x83\x73\x81\x5b\x8f\x6f\x97\x88\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82"
    "\xbd.";

/// " → ": the double-byte arrow between a copy's source and its target.
inline constexpr std::string_view kArrow = " \x81\xa8 ";

/// " はUser名が無いのでコピーしません." (has no user name, so it is not
/// copied), after the path of an image without author tag under -s.
inline constexpr std::string_view kNoUserName =
    " \x82\xcd"
    "User\x96\xbc\x82\xaa\x96\xb3\x82\xa2\x82\xcc\x82\xc5\x83R\x83s\x81[\x82\xb5\x82"
    "\xdc\x82\xb9\x82\xf1.";

/// The filer's prompt, shown without a line end.
inline constexpr std::string_view kPrompt = "do you copy this file ? ([y]/n/b/d/m/?)";

/// "pixo.defがありません." (pixo.def is not there) and "$pixo.defのままの人は
/// renameして下さい." (whoever still has it as $pixo.def, please rename it).
inline constexpr std::string_view kDefMissing =
    "pixo.def"
    "\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1"
    ".";
inline constexpr std::string_view kDefRename =
    "$pixo.def"
    "\x82\xcc\x82\xdc\x82\xdc\x82\xcc\x90\x6c\x82\xcd"
    "rename"
    "\x82\xb5\x82\xc4\x89\xba\x82\xb3\x82\xa2"
    ".";

/// "pixo.defでローダが定義されていません." (no loader is defined in pixo.def).
inline constexpr std::string_view kNoLoader =
    "pixo.def"
    "\x82\xc5\x83\x8d\x81\x5b\x83\x5f\x82\xaa\x92\xe8\x8b\x60\x82\xb3\x82\xea"
    "\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1"
    ".";

/// "環境変数pathに誤りがあります." (there is an error in the environment
/// variable path).
inline constexpr std::string_view kPathError =
    "\x8a\xc2\x8b\xab\x95\xcf\x90\x94path\x82\xc9\x8c\xeb\x82\xe8\x82\xaa\x82\xa0\x82\xe8"
    "\x82\xdc\x82\xb7.";

/// "転送先の空容量は最低64k必要です." (the destination needs at least 64k
/// of free space).
inline constexpr std::string_view kNoRoom =
    "\x93\x5d\x91\x97\x90\xe6\x82\xcc\x8b\xf3\x97\x65\x97\xca\x82\xcd\x8d\xc5\x92\xe1"
    "64k"
    "\x95\x4b\x97\x76\x82\xc5\x82\xb7.";

}  // namespace pixo::lines
