#include "app/Unit1.h"

#include <new>

#include "app/ModelPhrase.h"
#include "app/Unit1Shared.h"
#include "app/Unit2.h"
#include "assets/BuiltInAssets.h"
#include "assets/LZRW1KH.h"
#include "platform/components/Dialogs.h"
#include "platform/services/CommandLine.h"
#include "platform/services/PageRelease.h"

namespace app {

using form1::AudioOutFailure;
using form1::kCaptureTraceColor;
using form1::kPlaybackTraceColor;
using platform::TObject;

int16_t IntroArea[kIntroAreaSamples];
TForm2* SplashForm = nullptr;
platform::TCursor SavedCursor = platform::crDefault;
int32_t IntroCounter = 0;
TForm1* Form1 = nullptr;

namespace {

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
  takeStorage_ = platform::ZeroedBlock(static_cast<size_t>(TakeSize / 2) * sizeof(int16_t));
  if (!takeStorage_) {
    throw std::bad_alloc();
  }
  TakeBuffer = static_cast<int16_t*>(takeStorage_.Data());
  takeWrittenEnd_ = TakeBuffer;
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
  TakeWrittenUpTo(PlayPtr);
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
  takeStorage_.Reset();
  TakeBuffer = nullptr;
  takeWrittenEnd_ = nullptr;
  ScanPtr = InPtr = RecordPtr = PlayPtr = OutPtr = nullptr;
}

void TForm1::OffButtonClick(TObject* /*Sender*/) {
  Close();
}

void TForm1::MinButtonClick(TObject* /*Sender*/) {
  platform::Application->Minimize();
}

}  // namespace app
