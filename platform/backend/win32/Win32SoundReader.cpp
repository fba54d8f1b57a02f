#include "platform/backend/win32/Win32SoundReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32Text.h"
#include "platform/services/SoundConversion.h"

namespace platform::win32 {

namespace {

// Past these a stream's type is nonsense rather than sound.
constexpr uint32_t kMostChannels = 64;
constexpr uint32_t kHighestRate = 1'000'000;
// The resampler's input block, in frames: small enough that a cut read decodes little past it.
constexpr size_t kResampleBlock = 4096;
// Reads in a row that bring no sound: past these the decoder is taken to be stuck.
constexpr int kMostEmptyReads = 1000;

// Media Foundation's entry points, looked up at run time: editions of the system without it
// still run the program, which then reads no sound files.
struct MediaFoundation {
  decltype(&::MFStartup) Startup = nullptr;
  decltype(&::MFShutdown) Shutdown = nullptr;
  decltype(&::MFCreateFile) CreateFileStream = nullptr;
  decltype(&::MFCreateMediaType) CreateMediaType = nullptr;
  decltype(&::MFCreateMemoryBuffer) CreateMemoryBuffer = nullptr;
  decltype(&::MFCreateSample) CreateSample = nullptr;
  decltype(&::MFCreateSourceReaderFromByteStream) CreateSourceReader = nullptr;

  bool Complete() const {
    return Startup != nullptr && Shutdown != nullptr && CreateFileStream != nullptr &&
           CreateMediaType != nullptr && CreateMemoryBuffer != nullptr && CreateSample != nullptr &&
           CreateSourceReader != nullptr;
  }
};

template <typename F>
void LookUp(HMODULE library, const char* name, F& entry) {
  entry = library != nullptr
              ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)))
              : nullptr;
}

// Loaded once, from the system's folder only, and kept for the process's lifetime.
const MediaFoundation& Mf() {
  static const MediaFoundation calls = [] {
    MediaFoundation mf;
    HMODULE platform = LoadLibraryExW(L"mfplat.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    HMODULE readWrite = LoadLibraryExW(L"mfreadwrite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    LookUp(platform, "MFStartup", mf.Startup);
    LookUp(platform, "MFShutdown", mf.Shutdown);
    LookUp(platform, "MFCreateFile", mf.CreateFileStream);
    LookUp(platform, "MFCreateMediaType", mf.CreateMediaType);
    LookUp(platform, "MFCreateMemoryBuffer", mf.CreateMemoryBuffer);
    LookUp(platform, "MFCreateSample", mf.CreateSample);
    LookUp(readWrite, "MFCreateSourceReaderFromByteStream", mf.CreateSourceReader);
    return mf;
  }();
  return calls;
}

// One reference to a COM object.
template <typename T>
class Com {
 public:
  Com() = default;
  ~Com() { Reset(); }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;

  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Where a call that hands out a reference puts it (the one held so far is released).
  T** Out() {
    Reset();
    return &object_;
  }
  void Reset() {
    if (object_ != nullptr) {
      object_->Release();
      object_ = nullptr;
    }
  }

 private:
  T* object_ = nullptr;
};

// COM on this thread for one read, in whatever mode the thread already has it.
class ComForThisThread {
 public:
  ComForThisThread()
      : initialized_(
            SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
  }
  ~ComForThisThread() {
    if (initialized_) {
      CoUninitialize();
    }
  }
  ComForThisThread(const ComForThisThread&) = delete;
  ComForThisThread& operator=(const ComForThisThread&) = delete;

 private:
  bool initialized_;
};

std::string CodeText(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(code));
  return text;
}

// The system's words for an error code (a Win32 error or an HRESULT), with its number.
std::string SystemText(uint32_t code) {
  wchar_t* words = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&words), 0, nullptr);
  std::string text;
  if (length > 0 && words != nullptr) {
    text = Utf8FromWide(std::wstring_view(words, length));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
      text.pop_back();
    }
  }
  if (words != nullptr) {
    LocalFree(words);
  }
  return text.empty() ? "error " + CodeText(code) : text + " (" + CodeText(code) + ")";
}

// What a failed look-up or open says about the path.
SoundFileResult OpenFailure(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return SoundFileFailure(SoundFileError::Missing, SystemText(code));
    // How Wine refuses a Unix pipe, socket or device behind its root drive.
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_FUNCTION:
      return SoundFileFailure(SoundFileError::NotSound, "not a regular file: " + SystemText(code));
    default:
      return SoundFileFailure(SoundFileError::Unreadable, SystemText(code));
  }
}

wchar_t Upper(wchar_t c) {
  return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// Paths into the system's device namespaces (\\.\, \\?\ other than a drive or UNC path, \??\):
// pipes, consoles and raw disks live there, and opening one may block or read a device.
bool InDeviceNamespace(std::wstring_view path) {
  if (path.size() < 4) {
    return false;
  }
  std::wstring head(path.substr(0, 4));
  std::replace(head.begin(), head.end(), L'/', L'\\');
  if (head == L"\\??\\" || head == L"\\\\.\\") {
    return true;
  }
  if (head != L"\\\\?\\") {
    return false;
  }
  std::wstring_view rest = path.substr(4);
  const bool drive = rest.size() >= 3 && rest[1] == L':' && (rest[2] == L'\\' || rest[2] == L'/');
  std::wstring unc;
  for (wchar_t c : rest.substr(0, std::min<size_t>(rest.size(), 4))) {
    unc += Upper(c == L'/' ? L'\\' : c);
  }
  return !drive && unc != L"UNC\\";
}

// The DOS device names (CON, NUL, COM1, ...), which name a device in any folder and with any
// extension.
bool IsDeviceName(std::wstring_view path) {
  size_t start = path.find_last_of(L"\\/:");
  std::wstring_view name = start == std::wstring_view::npos ? path : path.substr(start + 1);
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && name.back() == L' ') {
    name.remove_suffix(1);
  }
  std::wstring upper;
  for (wchar_t c : name) {
    upper += Upper(c);
  }
  static constexpr std::wstring_view kNames[] = {L"CON", L"PRN",    L"AUX",
                                                 L"NUL", L"CONIN$", L"CONOUT$"};
  if (std::find(std::begin(kNames), std::end(kNames), upper) != std::end(kNames)) {
    return true;
  }
  return upper.size() == 4 && (upper.starts_with(L"COM") || upper.starts_with(L"LPT")) &&
         upper[3] >= L'1' && upper[3] <= L'9';
}

// Refuses anything but a regular disk file, before any decoder opens it; None when the path
// is one.
SoundFileResult CheckRegularFile(const std::wstring& path) {
  if (path.empty()) {
    return SoundFileFailure(SoundFileError::Missing, "no path");
  }
  if (InDeviceNamespace(path) || IsDeviceName(path)) {
    return SoundFileFailure(SoundFileError::NotSound, "a device, not a file");
  }
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return OpenFailure(GetLastError());
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return SoundFileFailure(SoundFileError::NotSound, "a folder, not a file");
  }
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
    return SoundFileFailure(SoundFileError::NotSound, "a device, not a file");
  }
  // Opened without reading, only to ask the system what it is.
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return OpenFailure(GetLastError());
  }
  const DWORD type = GetFileType(file);
  LARGE_INTEGER size{};
  const bool sized = GetFileSizeEx(file, &size) != 0;
  CloseHandle(file);
  if (type != FILE_TYPE_DISK) {
    return SoundFileFailure(SoundFileError::NotSound, "a device or pipe, not a file");
  }
  if (sized && size.QuadPart == 0) {
    return SoundFileFailure(SoundFileError::Empty, "the file is empty");
  }
  return {};
}

// An audio media type; a zero field is left out (a partial type, for the decoder to fill).
HRESULT MakeAudioType(const GUID& subtype, uint32_t channels, uint32_t rate, uint32_t bits,
                      Com<IMFMediaType>& type) {
  HRESULT hr = Mf().CreateMediaType(type.Out());
  if (SUCCEEDED(hr)) {
    hr = type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
  }
  if (SUCCEEDED(hr)) {
    hr = type->SetGUID(MF_MT_SUBTYPE, subtype);
  }
  if (SUCCEEDED(hr) && channels != 0) {
    hr = type->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, channels);
  }
  if (SUCCEEDED(hr) && rate != 0) {
    hr = type->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, rate);
  }
  if (SUCCEEDED(hr) && bits != 0) {
    hr = type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, bits);
  }
  if (SUCCEEDED(hr) && channels != 0 && rate != 0 && bits != 0) {
    const uint32_t align = channels * bits / 8;
    hr = type->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, align);
    if (SUCCEEDED(hr)) {
      hr = type->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, align * rate);
    }
    if (SUCCEEDED(hr)) {
      hr = type->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE);
    }
  }
  return hr;
}

// What the source reader hands out: interleaved floats or 16-bit integers.
struct DecodedFormat {
  bool Float = true;
  uint32_t Channels = 0;
  uint32_t Rate = 0;
};

constexpr DWORD kAudio = static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM);

// Asks the reader for `subtype` at `rate` (0: the file's own); true when its current type is
// then that subtype, at that rate where one was asked, with a channel count and rate that make
// sense.
bool TryOutput(IMFSourceReader* reader, const GUID& subtype, uint32_t channels, uint32_t rate,
               DecodedFormat& format) {
  Com<IMFMediaType> wanted;
  if (FAILED(MakeAudioType(subtype, channels, rate, 0, wanted)) ||
      FAILED(reader->SetCurrentMediaType(kAudio, nullptr, wanted.Get()))) {
    return false;
  }
  Com<IMFMediaType> current;
  GUID got{};
  if (FAILED(reader->GetCurrentMediaType(kAudio, current.Out())) ||
      FAILED(current->GetGUID(MF_MT_SUBTYPE, &got)) || got != subtype) {
    return false;
  }
  format.Float = subtype == MFAudioFormat_Float;
  format.Channels = MFGetAttributeUINT32(current.Get(), MF_MT_AUDIO_NUM_CHANNELS, 0);
  format.Rate = MFGetAttributeUINT32(current.Get(), MF_MT_AUDIO_SAMPLES_PER_SECOND, 0);
  const uint32_t bits = MFGetAttributeUINT32(current.Get(), MF_MT_AUDIO_BITS_PER_SAMPLE, 0);
  return (rate == 0 || format.Rate == rate) && format.Channels >= 1 &&
         format.Channels <= kMostChannels && format.Rate >= 1 && format.Rate <= kHighestRate &&
         bits == (format.Float ? 32u : 16u);
}

// The mono mix of one decoded buffer.
void MixBuffer(const BYTE* data, DWORD bytes, const DecodedFormat& format,
               std::vector<float>& mono) {
  std::vector<float> interleaved;
  if (format.Float) {
    interleaved.resize(bytes / sizeof(float));
    std::memcpy(interleaved.data(), data, interleaved.size() * sizeof(float));
  } else {
    interleaved.resize(bytes / sizeof(int16_t));
    for (size_t i = 0; i < interleaved.size(); ++i) {
      int16_t value = 0;
      std::memcpy(&value, data + i * sizeof(int16_t), sizeof(value));
      interleaved[i] = static_cast<float>(value) / 32768.0F;
    }
  }
  AppendMonoMix(interleaved, static_cast<int>(format.Channels), mono);
}

// The system's resampler (an MFT) on mono floats, from the file's rate to the program's.
class Resampler {
 public:
  // An empty string when it is ready, else what failed.
  std::string Open(uint32_t rate) {
    HRESULT hr = CoCreateInstance(CLSID_CResamplerMediaObject, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(transform_.Out()));
    if (FAILED(hr)) {
      return "the system's resampler is missing: " + SystemText(static_cast<uint32_t>(hr));
    }
    Com<IMFMediaType> in;
    Com<IMFMediaType> out;
    hr = MakeAudioType(MFAudioFormat_Float, 1, rate, 32, in);
    if (SUCCEEDED(hr)) {
      hr = MakeAudioType(MFAudioFormat_Float, 1, kSoundFileRate, 32, out);
    }
    if (SUCCEEDED(hr)) {
      hr = transform_->SetInputType(0, in.Get(), 0);
    }
    if (SUCCEEDED(hr)) {
      hr = transform_->SetOutputType(0, out.Get(), 0);
    }
    if (SUCCEEDED(hr)) {
      hr = transform_->ProcessMessage(MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, 0);
    }
    if (SUCCEEDED(hr)) {
      hr = transform_->ProcessMessage(MFT_MESSAGE_NOTIFY_START_OF_STREAM, 0);
    }
    if (FAILED(hr)) {
      return "the system's resampler refuses the rate " + std::to_string(rate) + ": " +
             SystemText(static_cast<uint32_t>(hr));
    }
    rate_ = rate;
    return {};
  }

  // Resamples `in`, appending what comes out to `out`.
  HRESULT Push(std::span<const float> in, std::vector<float>& out) {
    for (size_t done = 0; done < in.size();) {
      const size_t count = std::min(kResampleBlock, in.size() - done);
      Com<IMFSample> sample;
      HRESULT hr = MakeSample(in.subspan(done, count), sample);
      if (FAILED(hr)) {
        return hr;
      }
      hr = transform_->ProcessInput(0, sample.Get(), 0);
      if (hr == MF_E_NOTACCEPTING) {
        hr = Pull(out);
        if (SUCCEEDED(hr)) {
          hr = transform_->ProcessInput(0, sample.Get(), 0);
        }
      }
      if (SUCCEEDED(hr)) {
        hr = Pull(out);
      }
      if (FAILED(hr)) {
        return hr;
      }
      done += count;
      consumed_ += count;
    }
    return S_OK;
  }

  // What the filter still holds, once the input has ended: the output then has the length the
  // input's duration gives at the new rate. A filter that keeps its tail through the drain
  // (Wine's) is pushed on by silence, which is cut off again.
  HRESULT Drain(std::vector<float>& out) {
    const size_t start = out.size() - produced_;
    const auto expected = static_cast<size_t>(
        (static_cast<uint64_t>(consumed_) * kSoundFileRate + rate_ / 2) / rate_);
    HRESULT hr = transform_->ProcessMessage(MFT_MESSAGE_COMMAND_DRAIN, 0);
    if (SUCCEEDED(hr)) {
      hr = Pull(out);
    }
    const std::vector<float> silence(kResampleBlock, 0.0F);
    // A second of silence is far more than any filter holds back.
    for (size_t pushed = 0; SUCCEEDED(hr) && out.size() - start < expected && pushed < rate_;
         pushed += silence.size()) {
      hr = Push(silence, out);
    }
    out.resize(std::min(out.size(), start + expected));
    return hr;
  }

 private:
  HRESULT MakeSample(std::span<const float> in, Com<IMFSample>& sample) {
    const auto bytes = static_cast<DWORD>(in.size() * sizeof(float));
    Com<IMFMediaBuffer> buffer;
    HRESULT hr = Mf().CreateMemoryBuffer(bytes, buffer.Out());
    BYTE* data = nullptr;
    if (SUCCEEDED(hr)) {
      hr = buffer->Lock(&data, nullptr, nullptr);
    }
    if (SUCCEEDED(hr)) {
      std::memcpy(data, in.data(), bytes);
      buffer->Unlock();
      hr = buffer->SetCurrentLength(bytes);
    }
    if (SUCCEEDED(hr)) {
      hr = Mf().CreateSample(sample.Out());
    }
    if (SUCCEEDED(hr)) {
      hr = sample->AddBuffer(buffer.Get());
    }
    // Times in 100-ns units, for resamplers that want them.
    const LONGLONG duration = static_cast<LONGLONG>(in.size()) * 10'000'000 / rate_;
    if (SUCCEEDED(hr)) {
      hr = sample->SetSampleTime(time_);
    }
    if (SUCCEEDED(hr)) {
      hr = sample->SetSampleDuration(duration);
    }
    time_ += duration;
    return hr;
  }

  // Takes every output the filter has ready.
  HRESULT Pull(std::vector<float>& out) {
    for (;;) {
      MFT_OUTPUT_STREAM_INFO info{};
      HRESULT hr = transform_->GetOutputStreamInfo(0, &info);
      if (FAILED(hr)) {
        return hr;
      }
      Com<IMFSample> sample;
      const bool own = (info.dwFlags & (MFT_OUTPUT_STREAM_PROVIDES_SAMPLES |
                                        MFT_OUTPUT_STREAM_CAN_PROVIDE_SAMPLES)) == 0;
      if (own) {
        Com<IMFMediaBuffer> buffer;
        // Room for what one input block gives at the new rate, and a filter's length more.
        const size_t frames = kResampleBlock * kSoundFileRate / rate_ + kResampleBlock;
        const auto bytes = std::max<DWORD>(info.cbSize, static_cast<DWORD>(frames * sizeof(float)));
        hr = Mf().CreateMemoryBuffer(bytes, buffer.Out());
        if (SUCCEEDED(hr)) {
          hr = Mf().CreateSample(sample.Out());
        }
        if (SUCCEEDED(hr)) {
          hr = sample->AddBuffer(buffer.Get());
        }
        if (FAILED(hr)) {
          return hr;
        }
      }
      MFT_OUTPUT_DATA_BUFFER output{};
      output.pSample = sample.Get();
      DWORD status = 0;
      hr = transform_->ProcessOutput(0, 1, &output, &status);
      if (output.pEvents != nullptr) {
        output.pEvents->Release();
      }
      IMFSample* produced = output.pSample;
      if (hr == MF_E_TRANSFORM_NEED_MORE_INPUT) {
        if (!own && produced != nullptr) {
          produced->Release();
        }
        return S_OK;
      }
      if (FAILED(hr)) {
        return hr;
      }
      hr = AppendSample(produced, out);
      if (!own && produced != nullptr) {
        produced->Release();
      }
      if (FAILED(hr)) {
        return hr;
      }
    }
  }

  HRESULT AppendSample(IMFSample* sample, std::vector<float>& out) {
    if (sample == nullptr) {
      return S_OK;
    }
    Com<IMFMediaBuffer> buffer;
    HRESULT hr = sample->ConvertToContiguousBuffer(buffer.Out());
    BYTE* data = nullptr;
    DWORD length = 0;
    if (SUCCEEDED(hr)) {
      hr = buffer->Lock(&data, nullptr, &length);
    }
    if (SUCCEEDED(hr)) {
      const size_t count = length / sizeof(float);
      const size_t start = out.size();
      produced_ += count;
      out.resize(start + count);
      std::memcpy(out.data() + start, data, count * sizeof(float));
      buffer->Unlock();
    }
    return hr;
  }

  Com<IMFTransform> transform_;
  uint32_t rate_ = 1;
  LONGLONG time_ = 0;
  size_t consumed_ = 0;  // frames in
  size_t produced_ = 0;  // frames out
};

// The file's duration as its source states it, in 100-ns units; 0 when it states none.
uint64_t StatedDuration(IMFSourceReader* reader) {
  PROPVARIANT value;
  PropVariantInit(&value);
  uint64_t duration = 0;
  if (SUCCEEDED(reader->GetPresentationAttribute(static_cast<DWORD>(MF_SOURCE_READER_MEDIASOURCE),
                                                 MF_PD_DURATION, &value)) &&
      value.vt == VT_UI8) {
    duration = value.uhVal.QuadPart;
  }
  PropVariantClear(&value);
  return duration;
}

// True when a decode that reached the end gave far less than the file says it holds: a file
// cut short, or a decoder that gave up without saying so.
bool EndedEarly(uint64_t decodedFrames, uint32_t rate, uint64_t statedDuration) {
  constexpr uint64_t kUnitsPerSecond = 10'000'000;
  constexpr uint64_t kSlack = kUnitsPerSecond / 10;
  const uint64_t decoded = decodedFrames * kUnitsPerSecond / rate;
  return statedDuration > kSlack && decoded + kSlack < statedDuration / 4 * 3;
}

std::string Seconds(uint64_t units) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f s", static_cast<double>(units) / 1e7);
  return text;
}

// A decode of one opened file.
SoundFileResult Decode(IMFSourceReader* reader, size_t maxSamples) {
  if (FAILED(reader->SetStreamSelection(static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS), FALSE)) ||
      FAILED(reader->SetStreamSelection(kAudio, TRUE))) {
    return SoundFileFailure(SoundFileError::NotSound, "no sound in the file");
  }
  Com<IMFMediaType> native;
  HRESULT hr = reader->GetNativeMediaType(kAudio, 0, native.Out());
  if (FAILED(hr)) {
    return SoundFileFailure(SoundFileError::NotSound,
                            "no sound in the file: " + SystemText(static_cast<uint32_t>(hr)));
  }
  const uint32_t channels = MFGetAttributeUINT32(native.Get(), MF_MT_AUDIO_NUM_CHANNELS, 0);
  // The program's rate straight from the reader where it can convert; else the file's own
  // rate, floats or 16-bit integers, for the resampler.
  DecodedFormat format;
  if (!TryOutput(reader, MFAudioFormat_Float, channels, kSoundFileRate, format) &&
      !TryOutput(reader, MFAudioFormat_Float, 0, 0, format) &&
      !TryOutput(reader, MFAudioFormat_PCM, 0, 0, format)) {
    return SoundFileFailure(SoundFileError::NotSound, "no decoder for the file's sound");
  }
  Resampler resampler;
  if (format.Rate != static_cast<uint32_t>(kSoundFileRate)) {
    std::string fault = resampler.Open(format.Rate);
    if (!fault.empty()) {
      return SoundFileFailure(SoundFileError::Unreadable, fault);
    }
  }
  const bool resampling = format.Rate != static_cast<uint32_t>(kSoundFileRate);

  const uint64_t statedDuration = StatedDuration(reader);
  uint64_t decodedFrames = 0;
  std::vector<float> mono;
  std::vector<float> block;
  bool ended = false;
  int emptyReads = 0;
  // One sample more than asked for tells that the sound goes on.
  while (!ended && mono.size() <= maxSamples) {
    DWORD stream = 0;
    DWORD flags = 0;
    LONGLONG time = 0;
    Com<IMFSample> sample;
    hr = reader->ReadSample(kAudio, 0, &stream, &flags, &time, sample.Out());
    if (FAILED(hr) || (flags & MF_SOURCE_READERF_ERROR) != 0) {
      return SoundFileFailure(SoundFileError::Damaged, "the sound could not be decoded: " +
                                                           SystemText(static_cast<uint32_t>(hr)));
    }
    if ((flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) != 0) {
      return SoundFileFailure(SoundFileError::Damaged,
                              "the sound changes its format within the file");
    }
    ended = (flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0;
    emptyReads = sample ? 0 : emptyReads + 1;
    if (emptyReads > kMostEmptyReads) {
      return SoundFileFailure(SoundFileError::Damaged, "the decoder gives no sound and no end");
    }
    block.clear();
    if (sample) {
      Com<IMFMediaBuffer> buffer;
      BYTE* data = nullptr;
      DWORD length = 0;
      hr = sample->ConvertToContiguousBuffer(buffer.Out());
      if (SUCCEEDED(hr)) {
        hr = buffer->Lock(&data, nullptr, &length);
      }
      if (FAILED(hr)) {
        return SoundFileFailure(SoundFileError::Unreadable, SystemText(static_cast<uint32_t>(hr)));
      }
      decodedFrames += length / (format.Channels * (format.Float ? 4u : 2u));
      MixBuffer(data, length, format, resampling ? block : mono);
      buffer->Unlock();
    }
    if (ended && EndedEarly(decodedFrames, format.Rate, statedDuration)) {
      return SoundFileFailure(SoundFileError::Damaged,
                              "the sound ends at " +
                                  Seconds(decodedFrames * 10'000'000 / format.Rate) + " of the " +
                                  Seconds(statedDuration) + " the file states");
    }
    if (resampling) {
      hr = resampler.Push(block, mono);
      if (SUCCEEDED(hr) && ended) {
        hr = resampler.Drain(mono);
      }
      if (FAILED(hr)) {
        return SoundFileFailure(
            SoundFileError::Unreadable,
            "the system's resampler failed: " + SystemText(static_cast<uint32_t>(hr)));
      }
    }
  }
  if (mono.empty()) {
    return SoundFileFailure(SoundFileError::Empty, "no sound in the file");
  }
  SoundFileResult result;
  if (mono.size() > maxSamples) {
    mono.resize(maxSamples);
    result.Cut = true;
  }
  result.Samples = ToSamples16(mono);
  return result;
}

}  // namespace

Win32SoundReader::Win32SoundReader() = default;

bool Win32SoundReader::Start() {
  std::call_once(startOnce_, [this] {
    started_ = Mf().Complete() && SUCCEEDED(Mf().Startup(MF_VERSION, MFSTARTUP_NOSOCKET));
  });
  return started_;
}

Win32SoundReader::~Win32SoundReader() {
  if (started_) {
    Mf().Shutdown();
  }
}

SoundFileResult Win32SoundReader::Read(const std::string& path, size_t maxSamples) {
  const std::wstring wide = WideFromUtf8(path);
  SoundFileResult checked = CheckRegularFile(wide);
  if (checked.Error != SoundFileError::None) {
    return checked;
  }
  if (!Start()) {
    return SoundFileFailure(SoundFileError::Unreadable,
                            "the system's media decoders are not available");
  }
  ComForThisThread com;
  Com<IMFByteStream> stream;
  HRESULT hr = Mf().CreateFileStream(MF_ACCESSMODE_READ, MF_OPENMODE_FAIL_IF_NOT_EXIST,
                                     MF_FILEFLAGS_NONE, wide.c_str(), stream.Out());
  if (FAILED(hr)) {
    // A Win32 error wrapped as an HRESULT keeps its meaning.
    return HRESULT_FACILITY(hr) == FACILITY_WIN32
               ? OpenFailure(static_cast<DWORD>(HRESULT_CODE(hr)))
               : SoundFileFailure(SoundFileError::Unreadable,
                                  SystemText(static_cast<uint32_t>(hr)));
  }
  Com<IMFSourceReader> reader;
  hr = Mf().CreateSourceReader(stream.Get(), nullptr, reader.Out());
  if (FAILED(hr)) {
    return SoundFileFailure(SoundFileError::NotSound, "no sound format the system knows: " +
                                                          SystemText(static_cast<uint32_t>(hr)));
  }
  return Decode(reader.Get(), maxSamples);
}

}  // namespace platform::win32
