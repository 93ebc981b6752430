/*
 * Coarsens a mix in place, so 1234h comes out as 1200h.
 */
#include "pc/sound/sb_output.hpp"

namespace pc {

void SoundBlasterOutput::Render(std::span<int16_t> out) {
  mix_.Render(out);
  for (int16_t& sample : out) sample = FromDacByte(ToDacByte(sample));
}

}  // namespace pc
