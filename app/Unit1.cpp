#include "app/Unit1.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

#include "app/KeptTake.h"
#include "app/ModelPhrase.h"
#include "app/Normality.h"
#include "app/Unit2.h"
#include "assets/BuiltInAssets.h"
#include "assets/LZRW1KH.h"
#include "platform/components/Dialogs.h"
#include "platform/services/CommandLine.h"
#include "platform/services/Messages.h"
#include "platform/services/PageRelease.h"

namespace app {

using platform::TObject;

int16_t IntroArea[kIntroAreaSamples];
TForm2* SplashForm = nullptr;
platform::TCursor SavedCursor = platform::crDefault;
int32_t IntroCounter = 0;
TForm1* Form1 = nullptr;

namespace {

// The texts the user sees when a playback stream cannot run: the prefix, a carriage return,
// then the stream's own text.
std::string AudioOutFailure(const audio::TAudioOut& stream) {
  return "Audio Out failed because: \r" + stream.ErrorText();
}

// Trace columns: six rows from TraceY down; the colour band is rows 2 and 3.
constexpr platform::TColor kCaptureTraceColor = platform::RGB(0, 255, 0);
constexpr platform::TColor kPlaybackTraceColor = platform::PALETTERGB(239, 239, 0);
constexpr int kTraceRows = 6;

std::span<const uint8_t> introBlock;
bool introBlockSet = false;

}  // namespace

void SetIntroBlock(std::span<const uint8_t> block) {
  introBlock = block;
  introBlockSet = true;
}

std::span<const uint8_t> IntroBlock() {
  return introBlockSet ? introBlock : assets::IntroBlock();
}

TForm1::TForm1(platform::TComponent* owner)
    : platform::TForm(owner),
      captureColumn_(TraceColumn(kCaptureTraceColor)),
      playbackColumn_(TraceColumn(kPlaybackTraceColor)) {
  LoadLayout();
}

TForm1::~TForm1() {
  // The streams stop before the take they feed on goes.
  DestroyComponents();
}

int16_t* TForm1::TakeEnd() const {
  return TakeBuffer == nullptr ? nullptr : TakeBuffer + TakeSize / 2;
}

// ---- Start-up and shutdown ----

void TForm1::FormCreate(TObject* /*Sender*/) {
  Recording = false;
  Playing = false;
  TakeSize = 600000;
  SetLeft(platform::Screen->Width() - 166);
  SetTop(platform::Screen->Height() - 196);
  takeStorage_.reset(
      static_cast<int16_t*>(std::calloc(static_cast<size_t>(TakeSize / 2), sizeof(int16_t))));
  if (!takeStorage_) {
    throw std::bad_alloc();
  }
  TakeBuffer = takeStorage_.get();
  TimeLimit = 10.0;
  TraceScale = 175.0;
  TraceStep = TimeLimit * TraceScale * (1.0 / 22);
  FeedStopped = false;
  RecordedBuffers = (91706 / AudioOut2->BufferSize()) * 2 + 1;

  std::span<const uint8_t> block = IntroBlock();
  assets::TDecodeResult decoded =
      assets::DecompressBlock(block.data(), reinterpret_cast<uint8_t*>(IntroArea),
                              static_cast<uint32_t>(block.size()), assets::IntroRoomBytes);
  if (!decoded.Complete()) {
    // The program's own data is broken: it cannot run as built.
    throw EStartupFault("Orlenvo cannot start: its built-in intro sound is damaged.");
  }
  IntroSamples = static_cast<int32_t>(decoded.Count / 2);

  PlayPtr = TakeBuffer;
  for (int32_t i = 0; i < IntroSamples; ++i) {
    *PlayPtr++ = IntroArea[i];
  }
  PlayPtr = TakeBuffer;
  // The intro lives in the take from here on; nothing reads the block or the area again.
  platform::ReleaseUnusedMemory(IntroArea, sizeof IntroArea);
  platform::ReleaseUnusedMemory(block.data(), block.size());

  // A sound file among the arguments takes the intro's place, here as everywhere.
  if (std::optional<std::string> file = ModelArgument()) {
    // Read here: no window shows yet, and the splash plays it.
    AdoptModel(LoadModelPhrase(*file, AudioOut1->BufferSize() / 2));
  }

  if (platform::ParamStr(1) == "Rirav") {
    return;
  }
  StartIntro();
  SavedCursor = platform::Screen->Cursor();
  platform::Screen->SetCursor(platform::crHourGlass);
  SplashForm = new TForm2(this);
  try {
    SplashForm->ShowModal();
  } catch (...) {
    platform::Screen->SetCursor(SavedCursor);
    delete SplashForm;
    SplashForm = nullptr;
    throw;
  }
  platform::Screen->SetCursor(SavedCursor);
  delete SplashForm;
  SplashForm = nullptr;
  if (AudioOut2->Streaming()) {
    AudioOut2->StopImmediately();
  }
}

void TForm1::StartIntro() {
  IntroCounter = 1;
  AudioOut2->SetPaused(true);
  if (!AudioOut2->Streaming()) {
    if (!AudioOut2->Start(AudioOut2)) {
      platform::ShowMessage(AudioOutFailure(*AudioOut2));
    }
  }
  AudioOut2->SetPaused(false);
}

bool TForm1::AudioOut2FillBuffer(void* Buffer, int32_t& Size) {
  int32_t n = Size / 2;
  OutPtr = static_cast<int16_t*>(Buffer);
  int16_t* end = TakeEnd();
  for (int32_t i = 0; i < n; ++i) {
    // Past the take's end (never reached by the built-in intro) the intro is silence.
    int16_t sample = 0;
    if (PlayPtr != nullptr && PlayPtr < end) {
      sample = *PlayPtr++;
    }
    *OutPtr++ = sample;
    IntroCounter += 1;
    if (IntroCounter > IntroSamples) {
      return false;
    }
  }
  return true;
}

void TForm1::FormClose(TObject* /*Sender*/, platform::TCloseAction& /*Action*/) {
  // A file still being read finishes while its reader is there; what it gives goes nowhere.
  modelLoader_.FinishRead();
  if (AudioOut2->Streaming()) {
    AudioOut2->StopImmediately();
  }
  if (AudioIn1->Streaming()) {
    AudioIn1->StopImmediately();
  }
  if (AudioOut1->Streaming()) {
    FeedStopped = true;
    AudioOut1->StopImmediately();
  }
  takeStorage_.reset();
  TakeBuffer = nullptr;
  ScanPtr = InPtr = RecordPtr = PlayPtr = OutPtr = nullptr;
}

void TForm1::OffButtonClick(TObject* /*Sender*/) {
  Close();
}

void TForm1::MinButtonClick(TObject* /*Sender*/) {
  platform::Application->Minimize();
}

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
  std::fill(TakeBuffer, TakeEnd(), int16_t{0});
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
  Timer1->SetIdle(!running);
}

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
  std::fill(TakeBuffer, TakeEnd(), int16_t{0});
  size_t count = std::min(model_.Samples.size(), static_cast<size_t>(TakeSize / 2));
  std::copy_n(model_.Samples.begin(), count, TakeBuffer);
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

// ---- Keys ----

void TForm1::FormKeyDown(TObject* /*Sender*/, uint16_t& Key, platform::TShiftState Shift) {
  if (keyButton_ != nullptr) {
    if (keyButton_->MouseCapture()) {
      return;  // one key at a time: the held one still presses its button
    }
    keyButton_ = nullptr;  // its press ended without the key (a message box took it)
  }
  if ((Shift & platform::ssAlt) != 0) {
    return;
  }
  if ((Shift & platform::ssCtrl) != 0) {
    if (Key == 's') {
      KeepTheTake();
    }
    return;
  }
  skin::TCoolButton* button = nullptr;
  bool model = false;
  switch (Key) {
    case platform::kKeySpace:
      button = Recording || Playing ? StopButton : PlayButton;
      break;
    case 'r':
      button = RecButton;
      break;
    case 's':
    case platform::kKeyEscape:
      button = StopButton;
      break;
    case 'm':
      button = PlayButton;
      model = true;
      break;
    default:
      return;
  }
  modelRequested_ = model;
  if (platform::PressLikeClick(button)) {
    keyButton_ = button;
    keyCode_ = Key;
  }
  modelRequested_ = false;
}

void TForm1::FormKeyUp(TObject* /*Sender*/, uint16_t& Key, platform::TShiftState /*Shift*/) {
  if (keyButton_ == nullptr || Key != keyCode_) {
    return;
  }
  skin::TCoolButton* button = keyButton_;
  keyButton_ = nullptr;
  platform::ReleaseLikeClick(button);
}

void TForm1::KeepTheTake() {
  if (Recording || TakeBuffer == nullptr) {
    return;  // no take to keep until the recording has stopped
  }
  int64_t count = static_cast<int64_t>(AudioOut1->BufferSize() / 2) * RecordedBuffers;
  count = std::clamp<int64_t>(count, 0, TakeSize / 2);
  platform::ShowMessage(KeepTake(std::span<const int16_t>(TakeBuffer, static_cast<size_t>(count)),
                                 std::time(nullptr)));
}

}  // namespace app
