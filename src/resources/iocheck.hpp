#pragma once
// The run-time library's check after a file operation: a DOS error code other
// than 0 ends the program through the I/O error report, naming the place of
// the call that failed.
#include <cstdint>
#include <source_location>

#include "pc/dos/dos.hpp"

namespace vexil {

inline void IoCheck(pc::Dos& dos, uint16_t err,
                    std::source_location where = std::source_location::current()) {
  if (err != pc::dos_error::kNone) dos.RuntimeError(err, pc::ErrorPlace::Here(where));
}

}  // namespace vexil
