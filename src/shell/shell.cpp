/*
 * Takes the program from its first text screen to the graphical desktop. Run goes through the text
 * steps once, in order, then hands over to GraphicBoot, which does not come back. LastKey,
 * SoundDevice and MusicStatus carry results from step to step, and LastKey reaches the desktop
 * loop as well. Key 1 at the sound prompt, or a music start that fails, ends the program before
 * the graphical boot.
 */
#include "shell/shell.hpp"

#include "music/modplay.hpp"
#include "resources/archive.hpp"
#include "shell/logo.hpp"

namespace vexil {

namespace {

// Console colours.
constexpr uint8_t kBlack = 0;
constexpr uint8_t kLightGreen = 10;
constexpr uint8_t kLightRed = 12;
constexpr uint8_t kLightMagenta = 13;
constexpr uint8_t kYellow = 14;
constexpr uint8_t kWhite = 15;

// 60 cycles of 8 frames at 30 ms each hold the boot for 14.4 seconds.
constexpr int kSpinnerCycles = 60;
constexpr char kSpinnerFrames[] = {'\\', '|', '/', '-', '\\', '|', '/', '-'};
constexpr uint32_t kSpinnerFrameMs = 30;
constexpr uint32_t kRevengeMs = 30000;

constexpr uint16_t kDefaultSoundDevice = 7;
constexpr uint16_t kMixRate = 22000;
constexpr uint16_t kPro = 0;
constexpr uint16_t kLoop = 4;
constexpr const char* kMusicFile = "hypn.mod";

}  // namespace

Shell::Shell(const ShellModules& modules)
    : m_(modules), machine_(modules.machine), console_(modules.machine.console()) {}

void Shell::Write(std::string_view utf8) { console_.Write(pc::Utf8ToCp437(utf8)); }
void Shell::WriteLn(std::string_view utf8) { console_.WriteLn(pc::Utf8ToCp437(utf8)); }

void Shell::Run() {
  m_.archive.OpenArchive("vexil97.dat");  // without it every picture is a plain file
  FlashFirstLine();
  CreditsScreen();
  LoaderLine();
  Spinner();
  Tick();
  if (machine_.dos().FirstArgument() != "-nosound") {
    // Stored before the -setup test, so a run without that argument starts the music on this
    // device. With -nosound it stays 0 and StartMusic is skipped.
    SoundDevice = kDefaultSoundDevice;
    if (machine_.dos().FirstArgument() == "-setup") m_.player.ModSelectDevice(SoundDevice);
    SoundCardSetup();
    StartMusic();
  }
  HandOver();
}

// No delay separates the message from the second clear, so it shows for an instant; what lasts is
// the white on black set for the next screen.
void Shell::FlashFirstLine() {
  console_.ClrScr();
  console_.TextColor(kLightRed);
  WriteLn("Diz little progy has been created by ");
  WriteLn();
  console_.TextColor(kWhite);
  console_.TextBackground(kBlack);
  console_.ClrScr();
}

void Shell::CreditsScreen() {
  console_.GotoXY(5, 4);
  WriteLn();
  WriteLn(std::string(17, ' '));
  for (auto line : shell_art::kLogoLines) WriteLn(line);
  for (auto line : shell_art::kCreditLines) WriteLn(std::string(16, ' ') + std::string(line));
  WriteLn(std::string(25, ' ') + "`");
  // Built as UTF-8, where a dash takes three bytes, so the string's size is not its width: 4
  // spaces, 61 dashes and 10 more characters make 75 columns.
  std::string rule = "    ";
  for (int i = 0; i < 61; ++i) rule += "─";
  rule += " ─ ─ ∙ ∙ ·";
  WriteLn(rule);
  WriteLn();
  WriteLn();
}

void Shell::LoaderLine() {
  console_.TextColor(kLightMagenta);
  Write("RTM loader by Borland");
  console_.TextColor(kYellow);
  WriteLn(" - setting system into protected mode ;)");
}

void Shell::Spinner() {
  console_.TextColor(kWhite);
  for (int cycle = 0; cycle < kSpinnerCycles; ++cycle) {
    for (char frame : kSpinnerFrames) {
      // The carriage return makes each frame overwrite the last. The label is 20 characters long,
      // as is Tick's, so the spaces Tick writes next blank the spinner in column 21.
      Write(std::string("Wasting time:       ") + frame + "\r");
      console_.Delay(kSpinnerFrameMs);
    }
  }
}

void Shell::Tick() {
  Write("Enough time wasted: ");
  console_.TextColor(kLightGreen);
  Write("            √");
}

void Shell::SoundCardSetup() {
  console_.ClrScr();
  WriteLn("Sound Card Steup");
  WriteLn("           1: Gravis UltraSound (Prefered)");
  WriteLn("           2: Sound Blaster (Sorry! Only mono output)");
  LastKey = static_cast<char>(console_.ReadKey());
  if (LastKey == '1') {
    WriteLn("This program supports only SOUND BLASTER. It's my revenge!!!!");
    WriteLn("Don't be Lamer! Go and buy SB");
    WriteLn("And now how do you feel GUS owner? I feel GREAT!");
    console_.Delay(kRevengeMs);
    machine_.dos().Exit(1);
  }
}

void Shell::StartMusic() {
  m_.player.ModInit();
  m_.player.ModVolume(255, 255, 255, 255);
  m_.player.ModSetup(MusicStatus, SoundDevice, kMixRate, kPro, kLoop, kMusicFile);
  const char* message = nullptr;
  // Only 1, 2 and 4 count as failures; any other status, 3 included, returns and the boot goes on.
  switch (MusicStatus) {
    case 1: message = "To nie jest mod"; break;
    case 2: message = "Przecie gra!?"; break;
    case 4: message = "More under 640kb! Bitte!"; break;
    default: return;  // playing
  }
  WriteLn(message);
  machine_.dos().Exit(0);
}

void Shell::HandOver() {
  // Set before GraphicBoot, which enters the desktop loop and does not return. The icon's hotspot
  // thus starts as x 1 to 50, y 45 to 90.
  IconX = 1;
  IconY = 45;
  WriteLn("Basic version of Vexil 97 by Trovalux");
  GraphicBoot();
}

}  // namespace vexil
