/// A fresh RunState for each fuzz input without allocating its large tables
/// again: one block of storage, constructed anew in place.
#pragma once

#include <new>

#include "state/run_state.h"

namespace pixo {

inline RunState& FreshRunState(Dos* dos) {
  alignas(RunState) static unsigned char storage[sizeof(RunState)];
  static RunState* current = nullptr;
  if (current) current->~RunState();
  current = new (storage) RunState(dos);
  return *current;
}

}  // namespace pixo
