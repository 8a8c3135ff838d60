/// The author groups of pixo.def: "dir,alias,alias,...".
#pragma once

#include "platform/text.h"
#include "state/run_state.h"

namespace pixo {

/// Makes group number `group` from line: its name is the bytes before the
/// first "," (empty without one), and every element of the line becomes an
/// alias of the group, appended after entry *alias_count, which is moved
/// on. A line without "," gives an empty alias and then the line itself.
/// Elements are not trimmed. Returns false when the tables were full and
/// something was left out; nothing is written beyond them.
bool AddGroupLine(RunState& rs, const Text255& line, int group, int* alias_count);

}  // namespace pixo
