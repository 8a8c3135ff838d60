/// Shows a decoded picture on the terminal of standard output through
/// libchafa: sixel, kitty or iTerm2 graphics where the terminal has them,
/// coloured symbols otherwise, sized so that the last lines of the screen
/// stay free for the prompt of the program that called the viewer.
#pragma once

#include <cstdio>
#include <string>

#include "image.h"

namespace pixoview {

/// Lines at the foot of the terminal that the picture leaves free.
inline constexpr int kFreeLines = 4;

/// Writes the picture to out, a terminal whose size is read from fd.
bool ShowInTerminal(const Image& image, int fd, FILE* out, std::string* error);

}  // namespace pixoview
