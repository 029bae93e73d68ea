/*
 * Drops a store's objects newest first, and numbers each type once per process, one numbering
 * shared by every store.
 */
#include "platform/run_owned.h"

#include <atomic>

namespace appgen {

Run_Owned_Store::~Run_Owned_Store() {
  for (auto kind = made_.rbegin(); kind != made_.rend(); ++kind) {
    Object& object = objects_[*kind];
    object.drop(object.pointer);
  }
}

std::size_t Run_Owned_Store::New_Kind() {
  static std::atomic<std::size_t> kinds{0};
  return kinds++;
}

}  // namespace appgen
