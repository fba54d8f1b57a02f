// The main window's take controller: Rec, Play and Stop, and the streams' feeds of the take.
#include "app/Unit1.h"

#include <algorithm>
#include <cstring>

#include "app/Normality.h"
#include "app/Unit1Shared.h"
#include "platform/components/Dialogs.h"

namespace app {

using form1::AudioOutFailure;
using platform::TObject;

// ---- The take controller ----

void TForm1::SetButtonUp(skin::TCoolButton* button) {
  button->VisualState = skin::vsUp;
  button->SetDown(false);
  button->Refresh();
}

void TForm1::SetButtonDown(skin::TCoolButton* button) {
  button->VisualState = skin::vsDown;
  button->SetDown(true);
  button->Refresh();
}

void TForm1::EnableRecButtons(bool enabled) {
  RecButton->SetEnabled(enabled);
  MinButton->SetEnabled(enabled);
  RecButton->Refresh();
  MinButton->Refresh();
}

void TForm1::EnablePlayButtons(bool enabled) {
  PlayButton->SetEnabled(enabled);
  MinButton->SetEnabled(enabled);
  PlayButton->Refresh();
  MinButton->Refresh();
}

void TForm1::ClearTake() {
  std::fill(TakeBuffer, takeWrittenEnd_, int16_t{0});
  takeWrittenEnd_ = TakeBuffer;
}

void TForm1::ResetTrace() {
  TraceX = 62;
  TraceY = 36;
  TraceElapsed = 0;
  TraceNext = 0;
}

void TForm1::StopRecording() {
  if (!AudioIn1->Streaming()) {
    // The device went before this stop reached it (the tick has not seen it yet): the loss is
    // told, and the take kept, just as when the tick sees it first.
    EndLostRecording();
    return;
  }
  Recording = false;
  RecordedBuffers = AudioIn1->DoneCount();
  AudioIn1->StopImmediately();
  Normality();
  SetButtonUp(RecButton);
  EnablePlayButtons(true);
}

void TForm1::StopPlayback() {
  if (!AudioOut1->Streaming()) {
    EndLostPlayback();  // the device went before this stop reached it
    return;
  }
  Playing = false;
  FeedStopped = true;
  AudioOut1->StopImmediately();
  ResetTrace();
  SetButtonUp(PlayButton);
  EnableRecButtons(true);
}

void TForm1::RecButtonMouseDown(TObject* /*Sender*/, platform::TMouseButton /*Button*/,
                                platform::TShiftState /*Shift*/, int /*X*/, int /*Y*/) {
  if (Recording) {
    StopRecording();
    return;
  }
  Recording = true;
  TimeLimit = 10.0;
  TraceStep = TimeLimit * TraceScale * (1.0 / 22);
  if (!AudioIn1->Start(AudioIn1)) {
    platform::ShowMessage(AudioIn1->ErrorText());
    Recording = false;
    SetButtonUp(RecButton);
    EnablePlayButtons(true);
    return;
  }
  // No capture buffer can come back before this handler returns, so clearing now is safe.
  ClearTake();
  takeIsModel_ = false;
  RecordPtr = TakeBuffer;
  ResetTrace();
  EnablePlayButtons(false);
  UpdateTickTimer();
}

void TForm1::PlayButtonMouseDown(TObject* /*Sender*/, platform::TMouseButton /*Button*/,
                                 platform::TShiftState /*Shift*/, int /*X*/, int /*Y*/) {
  if (Playing) {
    modelRequested_ = false;
    StopPlayback();
    return;
  }
  Playing = true;
  FeedStopped = false;
  AudioOut1->SetPaused(true);
  // Until the first recording the take is the model, so Play and M play the same.
  playingModel_ = modelRequested_ && !takeIsModel_ && EnsureModelSamples();
  modelRequested_ = false;
  // Start calls the feed at once, so the feed's state is set before it.
  PlayPtr = playingModel_ ? model_.Samples.data() : TakeBuffer;
  if (!AudioOut1->Streaming()) {
    if (!AudioOut1->Start(AudioOut1)) {
      platform::ShowMessage(AudioOutFailure(*AudioOut1));
      Playing = false;
      EnableRecButtons(true);
      SetButtonUp(PlayButton);
      return;
    }
  }
  AudioOut1->SetPaused(false);
  ResetTrace();
  EnableRecButtons(false);
  UpdateTickTimer();
}

void TForm1::RecButtonMouseUp(TObject* /*Sender*/, platform::TMouseButton /*Button*/,
                              platform::TShiftState /*Shift*/, int /*X*/, int /*Y*/) {
  if (AudioIn1->Streaming()) {
    return;
  }
  if (RecButton->Down()) {
    SetButtonUp(RecButton);
  } else {
    SetButtonDown(RecButton);
  }
}

void TForm1::PlayButtonMouseUp(TObject* /*Sender*/, platform::TMouseButton /*Button*/,
                               platform::TShiftState /*Shift*/, int /*X*/, int /*Y*/) {
  if (AudioOut1->Streaming()) {
    return;
  }
  if (PlayButton->Down()) {
    SetButtonUp(PlayButton);
  } else {
    SetButtonDown(PlayButton);
  }
}

void TForm1::StopButtonClick(TObject* /*Sender*/) {
  if (Playing) {
    StopPlayback();
  }
  if (Recording) {
    StopRecording();
  }
}

bool TForm1::AudioIn1BufferFilled(void* Buffer, int32_t& Size) {
  int32_t n = std::max<int32_t>(Size / 2, 0);
  InPtr = static_cast<int16_t*>(Buffer);
  // Behind the take's end the input is dropped: the take never grows past its block.
  int32_t room = TakeBuffer == nullptr ? 0 : static_cast<int32_t>(TakeEnd() - RecordPtr);
  int32_t kept = std::min(n, room);
  if (kept > 0) {
    std::memcpy(RecordPtr, InPtr, static_cast<size_t>(kept) * sizeof(int16_t));
    RecordPtr += kept;
    TakeWrittenUpTo(RecordPtr);
  }
  InPtr += n;
  return true;
}

bool TForm1::AudioOut1FillBuffer(void* Buffer, int32_t& Size) {
  if (FeedStopped) {
    return false;
  }
  int32_t n = std::max<int32_t>(Size / 2, 0);
  OutPtr = static_cast<int16_t*>(Buffer);
  // Behind the end of what plays (the take, or the model) the playback is silence.
  int16_t* end = PlaybackEnd();
  int32_t left = end == nullptr || PlayPtr == nullptr ? 0 : static_cast<int32_t>(end - PlayPtr);
  int32_t copied = std::min(n, left);
  if (copied > 0) {
    std::memcpy(OutPtr, PlayPtr, static_cast<size_t>(copied) * sizeof(int16_t));
    PlayPtr += copied;
  }
  std::memset(OutPtr + copied, 0, static_cast<size_t>(n - copied) * sizeof(int16_t));
  OutPtr += n;
  return true;
}

void TForm1::Normality() {
  if (TakeBuffer == nullptr) {
    return;
  }
  int64_t count = static_cast<int64_t>(AudioIn1->BufferSize()) * RecordedBuffers / 2;
  // More buffers than the take holds (a recording the tick could not stop) level what is there.
  count = std::clamp<int64_t>(count, 0, TakeSize / 2);
  ScanPtr = TakeBuffer;
  LevelSamples(std::span<int16_t>(ScanPtr, static_cast<size_t>(count)));
  ScanPtr += count;
}

}  // namespace app
