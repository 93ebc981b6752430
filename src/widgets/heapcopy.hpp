#pragma once
// Heap blocks of the widgets: list nodes and the counted copies of their
// texts. A counted copy is what a CountedString is in memory, one length
// byte and then the characters, in a block of exactly length + 1 bytes. A
// heap that has no block left ends the program with run-time error 203, as
// every allocation of the system does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <source_location>
#include <string>
#include <string_view>

#include "pc/dos/dos.hpp"

namespace vexil {

// The longest text a counted string holds.
inline constexpr std::size_t kMaxCountedLength = 255;

using CountedCopy = std::unique_ptr<uint8_t[]>;

// A new value-initialised T on the heap: a list node.
template <typename T>
std::unique_ptr<T> HeapNew(pc::Dos& dos,
                           std::source_location where = std::source_location::current()) {
  try {
    return std::make_unique<T>();
  } catch (const std::bad_alloc&) {
    dos.RuntimeError(pc::dos_error::kHeapOverflow, pc::ErrorPlace::Here(where));
  }
}

// A new heap copy of text, cut at 255 characters.
inline CountedCopy CopyCounted(pc::Dos& dos, std::string_view text,
                               std::source_location where = std::source_location::current()) {
  const std::size_t length = text.size() < kMaxCountedLength ? text.size() : kMaxCountedLength;
  CountedCopy copy;
  try {
    copy.reset(new uint8_t[length + 1]);
  } catch (const std::bad_alloc&) {
    dos.RuntimeError(pc::dos_error::kHeapOverflow, pc::ErrorPlace::Here(where));
  }
  copy[0] = static_cast<uint8_t>(length);
  for (std::size_t i = 0; i < length; ++i) copy[i + 1] = static_cast<uint8_t>(text[i]);
  return copy;
}

// The characters of a counted copy; empty for none.
inline std::string CountedText(const CountedCopy& copy) {
  if (!copy) return {};
  return std::string(reinterpret_cast<const char*>(copy.get() + 1), copy[0]);
}

}  // namespace vexil
