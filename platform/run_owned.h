// What one run of the program owns.
//
// The modules above the platform keep their module-level variables (the
// answers, the captured palette, the field tables, the menu's row, ...) in a
// struct of their own, reached through Run_Owned<T>(). The running program
// makes it, with the values its members start with, the first time it is
// asked for, and drops it when the run ends (Run_Program, runtime.h). Each
// run therefore starts as a fresh process does, and nothing is set back by
// hand: the page's Start again and the tests run one program after another
// in the same process.
#pragma once

#include <cstddef>
#include <vector>

namespace appgen {

class Run_Owned_Store {
 public:
  Run_Owned_Store() = default;
  // Dropped in the reverse order of their making.
  ~Run_Owned_Store();
  Run_Owned_Store(const Run_Owned_Store&) = delete;
  Run_Owned_Store& operator=(const Run_Owned_Store&) = delete;

  template <class T>
  T& Get() {
    static const std::size_t kind = New_Kind();
    if (kind >= objects_.size()) objects_.resize(kind + 1);
    Object& object = objects_[kind];
    if (object.pointer == nullptr) {
      made_.reserve(made_.size() + 1);
      object = {new T(), [](void* p) { delete static_cast<T*>(p); }};
      made_.push_back(kind);
    }
    return *static_cast<T*>(object.pointer);
  }

 private:
  struct Object {
    void* pointer = nullptr;
    void (*drop)(void*) = nullptr;
  };
  static std::size_t New_Kind();

  std::vector<Object> objects_;
  std::vector<std::size_t> made_;  // kinds in the order they were made
};

// The store of the running program; a logic_error when none runs.
Run_Owned_Store& Running_Program_Store();

template <class T>
T& Run_Owned() {
  return Running_Program_Store().Get<T>();
}

}  // namespace appgen
