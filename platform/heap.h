// The program's heap, defined with the run in runtime.cpp: every run gets a
// new one. Apart from runtime.h so that the records that hold heap pointers
// (the field tables) need not include the whole of it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace appgen {

// The heap: a fixed arena (Pc_Config::heap_size). Pointers are offsets into
// it; 0 is never a block.
using Heap_Pointer = std::uint32_t;
Heap_Pointer Heap_Get(std::size_t size);  // run-time error 203 when it does not fit
void Heap_Free(Heap_Pointer block, std::size_t size);
std::size_t Heap_Largest_Free();
void* Heap_Address(Heap_Pointer block);
template <typename T>
T* Heap_Object(Heap_Pointer block) {
  return static_cast<T*>(Heap_Address(block));
}

}  // namespace appgen
