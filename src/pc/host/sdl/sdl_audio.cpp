#include "pc/host/sdl/sdl_audio.hpp"

#include <algorithm>
#include <span>

namespace pc {

SdlAudio::SdlAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  // The dummy and disk drivers make no sound: treat them as no device.
  const char* driver = SDL_GetCurrentAudioDriver();
  available_ = driver && SDL_strcmp(driver, "dummy") != 0 && SDL_strcmp(driver, "disk") != 0;
}

SdlAudio::~SdlAudio() {
  Stop();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::Start(int rateHz, AudioSource& source) {
  if (!available_) return false;
  Stop();
  SDL_AudioSpec want{};
  want.freq = rateHz;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &SdlAudio::Callback;
  want.userdata = this;
  source_ = &source;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to what the device takes
  if (device_ == 0) {
    source_ = nullptr;
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::Stop() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);  // waits for a running callback to finish
  device_ = 0;
  source_ = nullptr;
}

void SdlAudio::Callback(void* self, Uint8* stream, int len) {
  auto* audio = static_cast<SdlAudio*>(self);
  std::span<int16_t> out(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / sizeof(int16_t));
  if (audio->source_) {
    audio->source_->Render(out);
  } else {
    std::fill(out.begin(), out.end(), int16_t{0});
  }
}

}  // namespace pc
