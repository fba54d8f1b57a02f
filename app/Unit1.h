#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ModelLoader.h"
#include "app/ModelPhrase.h"
#include "assets/BuiltInAssets.h"
#include "audio/AudioIO.h"
#include "platform/components/Colors.h"
#include "platform/components/Controls.h"
#include "platform/components/Forms.h"
#include "platform/components/Timer.h"
#include "platform/services/PixelBuffer.h"
#include "platform/services/ZeroedBlock.h"
#include "skin/CoolButton.h"
#include "skin/CoolForm.h"

namespace app {

class TForm2;

// The main window: the take, the recorder that fills and plays it, the intro at start-up and
// the progress trace. Everything runs on the GUI thread, driven by the buttons' mouse events,
// Timer1's ticks and the streams' buffer callbacks; none of them interrupts another.
class TForm1 : public platform::TForm {
 public:
  explicit TForm1(platform::TComponent* owner);
  ~TForm1() override;

  // Published components, created by the stored layout (Form1Layout.cpp).
  skin::TCoolForm* CoolForm1 = nullptr;
  skin::TCoolButton* PlayButton = nullptr;
  skin::TCoolButton* RecButton = nullptr;
  skin::TCoolButton* OffButton = nullptr;
  skin::TCoolButton* MinButton = nullptr;
  platform::TTimer* Timer1 = nullptr;
  audio::TAudioOut* AudioOut1 = nullptr;
  audio::TAudioIn* AudioIn1 = nullptr;
  audio::TAudioOut* AudioOut2 = nullptr;
  skin::TCoolButton* StopButton = nullptr;

  // Start-up and shutdown.
  void FormCreate(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  bool AudioOut2FillBuffer(void* Buffer, int32_t& Size);
  void OffButtonClick(platform::TObject* Sender);
  void MinButtonClick(platform::TObject* Sender);

  // The take controller.
  void RecButtonMouseDown(platform::TObject* Sender, platform::TMouseButton Button,
                          platform::TShiftState Shift, int X, int Y);
  void RecButtonMouseUp(platform::TObject* Sender, platform::TMouseButton Button,
                        platform::TShiftState Shift, int X, int Y);
  void PlayButtonMouseDown(platform::TObject* Sender, platform::TMouseButton Button,
                           platform::TShiftState Shift, int X, int Y);
  void PlayButtonMouseUp(platform::TObject* Sender, platform::TMouseButton Button,
                         platform::TShiftState Shift, int X, int Y);
  void StopButtonClick(platform::TObject* Sender);
  bool AudioIn1BufferFilled(void* Buffer, int32_t& Size);
  bool AudioOut1FillBuffer(void* Buffer, int32_t& Size);
  void Normality();

  // The tick: stop rules and the progress trace.
  void Timer1Timer(platform::TObject* Sender);

  // Keys and dropped files. A key stands for a click on its button (pressed as the key goes
  // down, released as it comes up): Space plays, or stops whatever runs; R records; Escape or
  // S stops; M plays the model phrase; Ctrl+S keeps the take as a file. A dropped sound file
  // becomes the model phrase and plays at once.
  void FormKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void FormKeyUp(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void FormDropFiles(platform::TObject* Sender, const std::vector<std::string>& Paths);
  // A file dropped on the splash: the new model replaces the intro that plays under it.
  void SplashDropFiles(const std::vector<std::string>& Paths);
  // Dropped files are read off the GUI thread; tests wait for the read here.
  ModelLoader& DroppedModelLoader() { return modelLoader_; }

  // State. Sample pointers point into the take; the take is TakeSize bytes of signed 16-bit
  // samples, held by takeStorage_ from FormCreate to FormClose.
  int16_t* ScanPtr = nullptr;
  int16_t* TakeBuffer = nullptr;
  int16_t* InPtr = nullptr;
  int16_t* RecordPtr = nullptr;
  int16_t* PlayPtr = nullptr;
  int16_t* OutPtr = nullptr;
  double TimeLimit = 0.0;
  int32_t TraceX = 0;
  int32_t TraceY = 0;
  double TraceElapsed = 0.0;
  double TraceNext = 0.0;
  double TraceStep = 0.0;
  double TraceScale = 0.0;
  int32_t TakeSize = 0;
  int32_t RecordedBuffers = 0;
  int32_t PlayedBuffers = 0;
  bool FeedStopped = false;
  bool Recording = false;
  bool Playing = false;
  int32_t IntroSamples = 0;

 private:
  void LoadLayout();

  // Shared steps of the handlers and the tick.
  void StopRecording();  // a second press on RecButton, or StopButton
  void StopPlayback();   // a second press on PlayButton, or StopButton
  void ResetTrace();
  void DrawTraceColumn(bool playback);
  static platform::PixelBuffer TraceColumn(platform::TColor band);
  void SetButtonUp(skin::TCoolButton* button);
  void SetButtonDown(skin::TCoolButton* button);
  void EnableRecButtons(bool enabled);   // RecButton and MinButton
  void EnablePlayButtons(bool enabled);  // PlayButton and MinButton
  // A stream that stopped by itself during a run lost its device: the run ends as if stopped,
  // and the user is told why.
  void EndLostRecording();
  void EndLostPlayback();
  // The tick has work only while a run goes on; idle, no system timer wakes the program.
  void UpdateTickTimer();
  // Once a run has ended: its repaints done, the built-in bytes they read go back.
  void GiveBackPicturesAfterRun();

  // The end of the take, one past its last sample; null while there is no take.
  int16_t* TakeEnd() const;
  // Zeros the take. Only what was written since the last clear needs it: past that the take
  // still holds the allocator's zeros, and its pages stay unused.
  void ClearTake();
  // Samples up to `end` now hold something other than the allocator's zeros.
  void TakeWrittenUpTo(int16_t* end) { takeWrittenEnd_ = std::max(takeWrittenEnd_, end); }

  // The model phrase. Until the first recording the take holds it (the built-in intro, or a
  // model from a file); it is kept apart as well, so that M plays it after a take was made.
  // Makes what was read the model, telling the user what is wrong with the file, if
  // anything; on failure the model stays as it was.
  bool AdoptModel(ModelLoad load);
  // A dropped file, once read: the model, playing at once (under the splash, if it is up).
  void ModelDropped(ModelLoad load);
  void PutModelInTake();
  // The built-in intro as the model M plays, decoded again when first needed.
  bool EnsureModelSamples();
  // AudioOut2 started paused, primed from the take through the intro's feed, then released.
  void StartIntro();
  // What the running playback plays: the take, or the model phrase.
  int16_t* PlaybackEnd();
  int32_t PlaybackBuffers() const;
  // Ctrl+S: the take as Play plays it, kept as a file.
  void KeepTheTake();

  // Zeroed by the system: pages the take has not used yet cost no memory.
  platform::ZeroedBlock takeStorage_;
  int16_t* takeWrittenEnd_ = nullptr;  // past it, the take is as allocated: zeros
  ModelPhrase model_;                  // empty: the built-in intro, not decoded again yet
  bool takeIsModel_ = true;
  bool modelRequested_ = false;  // the next start of a playback plays the model
  bool playingModel_ = false;
  bool picturesReread_ = false;  // a run has repainted since the pictures last went back
  ModelLoader modelLoader_;
  // The button a held key pressed, and that key.
  skin::TCoolButton* keyButton_ = nullptr;
  uint16_t keyCode_ = 0;
  // The trace columns, top row first, made once.
  platform::PixelBuffer captureColumn_;
  platform::PixelBuffer playbackColumn_;
};

// The fault that stops start-up: the program cannot run as built (its built-in intro does
// not decode). The program block reports it and exits.
class EStartupFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The compressed intro that FormCreate decodes: the built-in one unless replaced (tests give
// damaged blocks). The bytes must outlive every TForm1 created meanwhile.
void SetIntroBlock(std::span<const uint8_t> block);
std::span<const uint8_t> IntroBlock();

// The decoding room of the intro: 100000 samples, read once by FormCreate.
inline constexpr int kIntroAreaSamples = 100000;
static_assert(sizeof(int16_t) * kIntroAreaSamples == assets::IntroRoomBytes);
extern int16_t IntroArea[kIntroAreaSamples];

// Unit state of the start-up.
extern TForm2* SplashForm;             // the splash being shown, else null
extern platform::TCursor SavedCursor;  // the screen cursor before the splash
extern int32_t IntroCounter;           // 1 + intro samples handed to AudioOut2

// The main window, created by the program block.
extern TForm1* Form1;

}  // namespace app
