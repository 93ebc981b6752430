#pragma once
// The program's main flow: the text boot, the sound set-up, the music and
// the hand-over to the graphical boot.
#include <cstdint>
#include <string>

#include "pc/machine.hpp"

namespace vexil {

class ResourceArchive;
class ModulePlayer;

class Shell {
 public:
  Shell(pc::Machine& machine, ResourceArchive& archive, ModulePlayer& player);

  // The entry; never returns: every way out ends the run.
  [[noreturn]] void Run();

  // State handed on to the graphical boot and the desktop.
  uint16_t SoundDevice = 0;
  char LastKey = 0;
  int16_t MusicStatus = 0;
  int16_t IconX = 0, IconY = 0;

 private:
  void FlashFirstLine();
  void CreditsScreen();
  void LoaderLine();
  void Spinner();
  void Tick();
  void SoundCardSetup();
  void StartMusic();
  [[noreturn]] void HandOver();

  void Write(std::string_view utf8);
  void WriteLn(std::string_view utf8 = {});

  pc::Machine& machine_;
  pc::Console& console_;
  ResourceArchive& archive_;
  ModulePlayer& player_;
};

}  // namespace vexil
