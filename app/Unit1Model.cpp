// The main window's model phrase: the built-in intro or a sound file, dropped or given.
#include "app/Unit1.h"

#include <algorithm>
#include <vector>

#include "app/Unit2.h"
#include "assets/LZRW1KH.h"
#include "platform/components/Dialogs.h"

namespace app {

using platform::TObject;

// ---- The model phrase ----

int16_t* TForm1::PlaybackEnd() {
  if (playingModel_) {
    return model_.Samples.data() + model_.Samples.size();
  }
  return TakeEnd();
}

int32_t TForm1::PlaybackBuffers() const {
  return playingModel_ ? model_.SoundBuffers : RecordedBuffers;
}

bool TForm1::AdoptModel(ModelLoad load) {
  if (!load.Message.empty()) {
    platform::ShowMessage(load.Message);
  }
  if (!load.Model || TakeBuffer == nullptr) {
    return false;
  }
  if (playingModel_ && AudioOut1->Streaming()) {
    StopPlayback();  // it plays from the model about to be replaced
  }
  model_ = std::move(*load.Model);
  if (takeIsModel_) {
    PutModelInTake();
  }
  return true;
}

void TForm1::PutModelInTake() {
  ClearTake();
  size_t count = std::min(model_.Samples.size(), static_cast<size_t>(TakeSize / 2));
  TakeWrittenUpTo(std::copy_n(model_.Samples.begin(), count, TakeBuffer));
  PlayPtr = TakeBuffer;
  RecordedBuffers = model_.SoundBuffers;
  // The intro's feed leaves out the buffer in which its last sample lies: counting the buffer
  // of silence behind the model as the intro's, every buffer of the model's sound is played.
  int32_t bufferSamples = AudioOut1->BufferSize() / 2;
  IntroSamples = std::min((model_.SoundBuffers + 1) * bufferSamples, TakeSize / 2);
}

bool TForm1::EnsureModelSamples() {
  if (!model_.Samples.empty()) {
    return true;
  }
  std::span<const uint8_t> block = IntroBlock();
  std::vector<int16_t> intro(kIntroAreaSamples);
  assets::TDecodeResult decoded =
      assets::DecompressBlock(block.data(), reinterpret_cast<uint8_t*>(intro.data()),
                              static_cast<uint32_t>(block.size()), assets::IntroRoomBytes);
  if (!decoded.Complete()) {
    return false;
  }
  // As much of it as Play plays before the first recording.
  int32_t bufferSamples = AudioOut1->BufferSize() / 2;
  model_.SoundBuffers = (91706 / AudioOut2->BufferSize()) * 2 + 1;
  intro.resize(std::max(static_cast<size_t>(decoded.Count / 2),
                        static_cast<size_t>(model_.SoundBuffers) * bufferSamples),
               0);
  model_.Samples = std::move(intro);
  return true;
}

void TForm1::FormDropFiles(TObject* /*Sender*/, const std::vector<std::string>& Paths) {
  if (!Paths.empty()) {
    modelLoader_.Load(Paths.front(), AudioOut1->BufferSize() / 2,
                      [this](ModelLoad load) { ModelDropped(std::move(load)); });
  }
}

void TForm1::SplashDropFiles(const std::vector<std::string>& Paths) {
  FormDropFiles(this, Paths);
}

void TForm1::ModelDropped(ModelLoad load) {
  if (!AdoptModel(std::move(load))) {
    return;
  }
  if (SplashForm != nullptr) {
    // Under the splash, in place of the intro that played there.
    if (AudioOut2->Streaming()) {
      AudioOut2->StopImmediately();
    }
    StartIntro();
    return;
  }
  // It plays at once, as M plays it, in place of whatever ran.
  StopButtonClick(StopButton);
  modelRequested_ = true;
  if (platform::PressLikeClick(PlayButton)) {
    platform::ReleaseLikeClick(PlayButton);
  }
  modelRequested_ = false;
}

}  // namespace app
