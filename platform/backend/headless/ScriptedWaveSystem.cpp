/*
 * Stands in for wave output and input devices, with buffers finishing only when told to. Opening
 * makes a session shared by the returned device and the system's list, so it can still be looked
 * at after the device is gone. Device calls pass through Begin, which asks the failure rules first
 * and then whether the session is closed or lost. DoQueue puts headers on the session's queue;
 * CompleteNext, FillNext, ReturnAll and Lose take them off and post the done message to the loop
 * given at opening.
 */
#include "platform/backend/headless/ScriptedWaveSystem.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/services/WaveDeviceFront.h"
#include "platform/services/WaveHeaderQueue.h"

namespace platform::headless {

const char* WaveCallName(WaveCall call) {
  switch (call) {
    case WaveCall::Open:
      return "open";
    case WaveCall::Prepare:
      return "prepare";
    case WaveCall::Unprepare:
      return "unprepare";
    case WaveCall::Write:
      return "write";
    case WaveCall::AddBuffer:
      return "add";
    case WaveCall::Pause:
      return "pause";
    case WaveCall::Restart:
      return "restart";
    case WaveCall::Start:
      return "start";
    case WaveCall::Reset:
      return "reset";
    case WaveCall::Close:
      return "close";
    case WaveCall::GetPosition:
      return "position";
  }
  return "?";
}

// --- session -------------------------------------------------------------------------------

void ScriptedWaveSession::Notify(uint32_t msg, WAVEHDR* header, WaveResult why) {
  // Without a loop the notification is dropped. The header travels as an integer, so it must still
  // exist when the message is handled.
  if (notify_.Loop != nullptr) {
    notify_.Loop->Post(notify_.Target, Message{msg, why, reinterpret_cast<intptr_t>(header)});
  }
}

// Expects the header to be off the queue already. The flags change before the message is posted,
// so whoever handles it finds the header done.
void ScriptedWaveSession::GiveBack(WAVEHDR* header) {
  header->Flags = (header->Flags & ~WHDR_INQUEUE) | WHDR_DONE;
  header->Next = nullptr;
  Notify(DoneMessage(), header, lost_ ? waveerr::DeviceLost : waveerr::NoError);
}

// Plays the oldest buffer at once, whole blocks only: 10 bytes with a block of 4 add 8 bytes to
// played_ and 2 to position_. Returns false, changing nothing, for a capture, closed or paused
// session or an empty queue.
bool ScriptedWaveSession::CompleteNext() {
  if (capture_ || !open_ || paused_ || queue_.empty()) {
    return false;
  }
  WAVEHDR* header = queue_.front();
  queue_.pop_front();
  // At least 1, so a zero block size cannot divide by zero.
  uint32_t align = std::max<uint32_t>(format_.BlockAlign, 1);
  uint32_t bytes = header->BufferLength - header->BufferLength % align;
  played_.insert(played_.end(), header->Data, header->Data + bytes);
  position_ += bytes / align;
  GiveBack(header);
  return true;
}

// Fills the oldest capture buffer and gives it back even when `bytes` is short or empty; what does
// not fit is dropped. With 12 bytes for a buffer of 8 and a block of 4, BytesRecorded becomes 8
// and position_ grows by 2.
bool ScriptedWaveSession::FillNext(std::span<const uint8_t> bytes) {
  if (!capture_ || !open_ || !started_ || queue_.empty()) {
    return false;
  }
  WAVEHDR* header = queue_.front();
  queue_.pop_front();
  size_t count = std::min<size_t>(bytes.size(), header->BufferLength);
  // An empty span may have a null data pointer, which memcpy must not get even for zero bytes.
  if (count > 0) {
    std::memcpy(header->Data, bytes.data(), count);
  }
  header->BytesRecorded = static_cast<uint32_t>(count);
  position_ += count / std::max<uint32_t>(format_.BlockAlign, 1);
  GiveBack(header);
  return true;
}

void ScriptedWaveSession::ReturnAll() {
  while (!queue_.empty()) {
    WAVEHDR* header = queue_.front();
    queue_.pop_front();
    GiveBack(header);
  }
}

void ScriptedWaveSession::Lose() {
  // Set before the buffers go back, since GiveBack reads it to report DeviceLost instead of
  // NoError.
  lost_ = true;
  ReturnAll();
}

// --- devices -------------------------------------------------------------------------------

// What both directions share: the session, the script, the header bookkeeping.
class ScriptedDevice {
 protected:
  ScriptedDevice(bool /*capture*/, ScriptedWaveSystem& system,
                 std::shared_ptr<ScriptedWaveSession> session)
      : system_(system), session_(std::move(session)) {}
  ~ScriptedDevice() {
    // Destroyed in any state: forget the queue without giving anything back.
    session_->open_ = false;
    // The session can outlive the device through the system's list, and must not keep pointers to
    // headers whose owner may free them.
    session_->queue_.clear();
  }

  // The scripted result of `call`, or InvalidHandle once closed.
  WaveResult Begin(WaveCall call, const WAVEHDR* header = nullptr) {
    // Asked first, so the call is logged and a scripted failure wins even on a closed or lost
    // device.
    WaveResult scripted = system_.Script(session_->capture_, call, header);
    if (scripted != waveerr::NoError) {
      return scripted;
    }
    if (!session_->open_) {
      return system_.Record(waveerr::InvalidHandle);
    }
    // Prepare, unprepare, reset and close still work after a loss, so the owner can get its
    // buffers back and shut down in the usual order.
    bool needsDevice = call != WaveCall::Prepare && call != WaveCall::Unprepare &&
                       call != WaveCall::Reset && call != WaveCall::Close;
    if (session_->lost_ && needsDevice) {
      return system_.Record(waveerr::DeviceLost);
    }
    return waveerr::NoError;
  }

  WaveResult DoPrepare(WAVEHDR* header) {
    if (WaveResult r = Begin(WaveCall::Prepare, header)) {
      return r;
    }
    if (WaveResult r = CheckPreparable(header, false)) {
      return system_.Record(r);
    }
    header->Flags |= WHDR_PREPARED;
    return waveerr::NoError;
  }

  WaveResult DoUnprepare(WAVEHDR* header) {
    if (WaveResult r = Begin(WaveCall::Unprepare, header)) {
      return r;
    }
    if (WaveResult r = CheckPreparable(header, false)) {
      return system_.Record(r);
    }
    header->Flags &= ~WHDR_PREPARED;
    return waveerr::NoError;
  }

  // Write and AddBuffer.
  WaveResult DoQueue(WAVEHDR* header) {
    if (WaveResult r = Begin(session_->capture_ ? WaveCall::AddBuffer : WaveCall::Write, header)) {
      return r;
    }
    if (WaveResult r = CheckQueueable(header, waveerr::NoError)) {
      return system_.Record(r);
    }
    // The reverse of GiveBack: a header that comes round again loses its done mark and its old
    // byte count.
    header->Flags = (header->Flags & ~WHDR_DONE) | WHDR_INQUEUE;
    header->BytesRecorded = 0;
    header->Next = nullptr;
    session_->queue_.push_back(header);
    return waveerr::NoError;
  }

  // Pause (true) and restart (false).
  WaveResult DoPause(bool paused) {
    if (WaveResult r = Begin(paused ? WaveCall::Pause : WaveCall::Restart)) {
      return r;
    }
    // Only CompleteNext looks at this; buffers can still be queued while paused.
    session_->paused_ = paused;
    return waveerr::NoError;
  }

  WaveResult DoStart() {
    if (WaveResult r = Begin(WaveCall::Start)) {
      return r;
    }
    session_->started_ = true;
    return waveerr::NoError;
  }

  WaveResult DoReset() {
    if (WaveResult r = Begin(WaveCall::Reset)) {
      return r;
    }
    // Capture takes no more data through FillNext until the next start. A reset that fails above
    // leaves the queue as it was.
    session_->started_ = false;
    session_->ReturnAll();
    return waveerr::NoError;
  }

  WaveResult DoClose() {
    if (WaveResult r = Begin(WaveCall::Close)) {
      return r;
    }
    // Queued buffers block the close, so a reset, or finishing them one by one, has to come first.
    if (!session_->queue_.empty()) {
      return system_.Record(waveerr::StillPlaying);
    }
    session_->open_ = false;
    session_->Notify(session_->capture_ ? MM_WIM_CLOSE : MM_WOM_CLOSE, nullptr);
    return waveerr::NoError;
  }

  WaveResult DoGetPosition(uint64_t& samples) {
    if (WaveResult r = Begin(WaveCall::GetPosition)) {
      return r;
    }
    // Counted in whole blocks, not bytes, as CompleteNext and FillNext add them up.
    samples = session_->position_;
    return waveerr::NoError;
  }

  ScriptedWaveSystem& system_;
  std::shared_ptr<ScriptedWaveSession> session_;
};

// --- system --------------------------------------------------------------------------------

void ScriptedWaveSystem::Fail(bool capture, WaveCall call, WaveResult code, int skip, int times) {
  rules_.push_back({capture, call, code, skip, times});
}

// The first rule that matches and is not used up decides the call, and later ones are not touched,
// not even their skip counts. With skip 2 and times 1, two calls pass, the third fails, and from
// the fourth on the next matching rule gets its turn.
WaveResult ScriptedWaveSystem::Script(bool capture, WaveCall call, const WAVEHDR* header) {
  WaveResult result = waveerr::NoError;
  for (Rule& rule : rules_) {
    if (rule.Capture != capture || rule.Call != call || rule.Times == 0) {
      continue;
    }
    if (rule.Skip > 0) {
      --rule.Skip;
    } else {
      // A negative count is not decremented, so such a rule fails every call it decides once its
      // skips are over.
      if (rule.Times > 0) {
        --rule.Times;
      }
      result = rule.Code;
    }
    break;
  }
  calls_.push_back({capture, call, header, result});
  return result;
}

// `from` is an index into the call log, so a test can list just what came after a point, such as
// "out.open" then "out.prepare".
std::vector<std::string> ScriptedWaveSystem::CallNames(size_t from) const {
  std::vector<std::string> names;
  for (size_t i = from; i < calls_.size(); ++i) {
    names.push_back(std::string(calls_[i].Capture ? "in." : "out.") + WaveCallName(calls_[i].Call));
  }
  return names;
}

template <class Interface>
WaveResult ScriptedWaveSystem::Open(std::unique_ptr<Interface>& device, int32_t deviceId,
                                    const WAVEFORMATEX& format, WaveNotify notify) {
  constexpr bool capture = std::is_same_v<Interface, WaveInDevice>;
  // The old device goes before anything can fail, so a failed open leaves `device` null.
  device.reset();
  lastNotify_ = notify;
  if (WaveResult r = Script(capture, WaveCall::Open, nullptr)) {
    return r;
  }
  // WAVE_MAPPER is let through as it is; other ids must lie from 0 to DeviceCount - 1.
  if (deviceId != WAVE_MAPPER && (deviceId < 0 || deviceId >= DeviceCount)) {
    return Record(waveerr::BadDeviceId);
  }
  if (!IsConsistentPcm(format)) {
    return Record(waveerr::BadFormat);
  }
  auto session = std::make_shared<ScriptedWaveSession>(capture, deviceId, format, notify);
  sessions_.push_back(session);
  device = std::make_unique<WaveDeviceFront<Interface, ScriptedDevice>>(*this, session);
  // Posted once the session is listed and `device` is set, so a handler finds both in place.
  session->Notify(capture ? MM_WIM_OPEN : MM_WOM_OPEN, nullptr);
  return waveerr::NoError;
}

WaveResult ScriptedWaveSystem::OpenOut(std::unique_ptr<WaveOutDevice>& device, int32_t deviceId,
                                       const WAVEFORMATEX& format, WaveNotify notify) {
  return Open(device, deviceId, format, notify);
}

WaveResult ScriptedWaveSystem::OpenIn(std::unique_ptr<WaveInDevice>& device, int32_t deviceId,
                                      const WAVEFORMATEX& format, WaveNotify notify) {
  return Open(device, deviceId, format, notify);
}

// Searches from the newest session back, closed ones included; null when that direction was never
// opened successfully. The system keeps ownership.
ScriptedWaveSession* ScriptedWaveSystem::Last(bool capture) const {
  for (auto it = sessions_.rbegin(); it != sessions_.rend(); ++it) {
    if ((*it)->IsCapture() == capture) {
      return it->get();
    }
  }
  return nullptr;
}

std::string ScriptedWaveSystem::Text(WaveResult code) const {
  std::string text = WaveResultText(code);
  if (!Detail.empty()) {
    text += " (" + Detail + ")";
  }
  return text;
}

}  // namespace platform::headless
