// The main window's tick: the stop rules of a run, a lost device, and the progress trace.
#include "app/Unit1.h"

#include "app/Program.h"
#include "app/Unit1Shared.h"
#include "platform/components/Dialogs.h"
#include "platform/services/PageRelease.h"

namespace app {

using form1::AudioOutFailure;
using form1::kTraceRows;
using platform::TObject;

// ---- The tick ----

platform::PixelBuffer TForm1::TraceColumn(platform::TColor band) {
  platform::PixelBuffer column(1, kTraceRows, static_cast<uint32_t>(platform::clBlack));
  // Rows 2 and 3 carry the colour, as the display draws it (the palette-relative yellow as its
  // nearest real colour).
  column.Set(0, 2, static_cast<uint32_t>(platform::ColorToRGB(band)));
  column.Set(0, 3, static_cast<uint32_t>(platform::ColorToRGB(band)));
  return column;
}

void TForm1::DrawTraceColumn(bool playback) {
  // The six pixels in one drawing operation: the window shows them at once, in one update.
  Canvas()->DrawPixels(TraceX, TraceY, playback ? playbackColumn_ : captureColumn_, nullptr);
}

void TForm1::Timer1Timer(TObject* /*Sender*/) {
  if (AudioIn1->Streaming()) {
    if (AudioIn1->PositionSeconds() > TimeLimit) {
      RecordedBuffers = AudioIn1->DoneCount();
      Recording = false;
      AudioIn1->StopImmediately();
      SetButtonUp(RecButton);
      MinButton->Refresh();
      PlayButton->SetEnabled(true);
      MinButton->SetEnabled(true);
      ResetTrace();
      Normality();
    }
    if (TraceElapsed > TraceNext) {
      TraceX += 1;
      DrawTraceColumn(false);
      TraceNext += TraceStep;
    }
    TraceElapsed += Timer1->Interval();
  }
  if (AudioOut1->Streaming()) {
    PlayedBuffers = AudioOut1->DoneCount();
    if (AudioOut1->PositionSeconds() > TimeLimit || PlayedBuffers >= PlaybackBuffers()) {
      Playing = false;
      FeedStopped = true;
      if (AudioOut1->Streaming()) {
        AudioOut1->StopImmediately();
      }
      SetButtonUp(PlayButton);
      MinButton->Refresh();
      EnableRecButtons(true);
      ResetTrace();
    }
    if (TraceElapsed > TraceNext) {
      TraceX += 1;
      DrawTraceColumn(true);
      TraceNext += TraceStep;
    }
    TraceElapsed += Timer1->Interval();
  }
  if (Recording && !AudioIn1->Streaming()) {
    EndLostRecording();
  }
  if (Playing && !AudioOut1->Streaming()) {
    EndLostPlayback();
  }
  UpdateTickTimer();
}

void TForm1::EndLostRecording() {
  // What reached the take before the device went is the take, levelled as after any
  // recording. Buffers the device gave back unrecorded were counted done but not taken.
  Recording = false;
  RecordedBuffers = AudioIn1->FillCount();
  Normality();
  SetButtonUp(RecButton);
  EnablePlayButtons(true);
  ResetTrace();
  UpdateTickTimer();
  // Last: the message box's loop goes on ticking, and the recorder is idle by then.
  platform::ShowMessage(AudioIn1->ErrorText().empty() ? "The recording stopped unexpectedly."
                                                      : AudioIn1->ErrorText());
}

void TForm1::EndLostPlayback() {
  Playing = false;
  FeedStopped = true;
  SetButtonUp(PlayButton);
  EnableRecButtons(true);
  ResetTrace();
  UpdateTickTimer();
  platform::ShowMessage(AudioOutFailure(*AudioOut1));
}

void TForm1::UpdateTickTimer() {
  // The tick does nothing unless a run goes on; Timer1 stays enabled.
  bool running = Recording || Playing || AudioIn1->Streaming() || AudioOut1->Streaming();
  if (running) {
    picturesReread_ = true;
  } else if (picturesReread_) {
    picturesReread_ = false;
    GiveBackPicturesAfterRun();
  }
  Timer1->SetIdle(!running);
}

void TForm1::GiveBackPicturesAfterRun() {
  // A run's repaints (its buttons pressed, disabled and enabled again) read the built-in
  // pictures back from the program's file, and with them the pages around them; the model's
  // decoding reads the intro's block. Idle, nothing reads them until the next press: once the
  // last of those repaints is done, they go back.
  Update();
  GiveBackBuiltInBytes();
  // The streams freed their buffers at their close, and the repaints what they used.
  platform::ReleaseFreeHeap();
}

}  // namespace app
