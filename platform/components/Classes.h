#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Root of the component model; virtual destruction lets owners free what they own.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// A stream of bytes, read and written at a position.
class TStream : public TObject {
 public:
  // Reads up to `count` bytes; returns how many were read (fewer at the end of the data).
  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual size_t Write(const void* buffer, size_t count) = 0;
  virtual size_t Position() const = 0;
  virtual size_t Size() const = 0;
  virtual void Seek(size_t position) = 0;

  // Reads exactly `count` bytes, or returns false (and reads what there was).
  bool ReadExact(void* buffer, size_t count) { return Read(buffer, count) == count; }
  bool ReadUInt32(uint32_t& value);  // little-endian
  void WriteUInt32(uint32_t value);  // little-endian
};

// A stream over a byte vector that it owns.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::span<const uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  size_t Position() const override { return position_; }
  size_t Size() const override { return bytes_.size(); }
  void Seek(size_t position) override {
    position_ = position < bytes_.size() ? position : bytes_.size();
  }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

// Reads or writes the extra stored values an object declares in DefineProperties.
class TFiler : public TObject {
 public:
  using TStreamProc = std::function<void(TStream& stream)>;
  // Declares a binary stored value: `read` fills the object from its bytes, `write` produces
  // them; `hasData` says whether a writer stores the value at all.
  virtual void DefineBinaryProperty(const std::string& name, TStreamProc read, TStreamProc write,
                                    bool hasData) = 0;
};

// An object whose settings a stored window description can carry.
class TPersistent : public TObject {
 public:
  // The hook that declares extra stored values (binary values beyond plain properties).
  virtual void DefineProperties(TFiler& filer) { (void)filer; }
};

// Applies the stored binary value `name` to `object`, as loading a window does. Returns false
// when the object declares no such value.
bool ReadBinaryProperty(TPersistent& object, const std::string& name,
                        std::span<const uint8_t> bytes);
// The bytes of the stored binary value `name`, as saving a window would store them; empty
// when the object declares no such value or does not store it.
std::vector<uint8_t> WriteBinaryProperty(TPersistent& object, const std::string& name);

// A callback bound to an object: the handler's owner is captured with the method.
using TNotifyEvent = std::function<void(TObject* sender)>;

// Binds `method` of `object` as a callback, the way a stored description binds handlers.
template <typename Object, typename Result, typename... Args>
std::function<Result(Args...)> Bind(Object* object, Result (Object::*method)(Args...)) {
  return [object, method](Args... args) -> Result {
    return (object->*method)(std::forward<Args>(args)...);
  };
}

enum class TComponentStateFlag { csLoading = 1, csDesigning = 2, csDestroying = 4 };

// A component belongs to an owner, which frees it when the owner is destroyed.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  const std::vector<TComponent*>& Components() const { return components_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }

  bool IsLoading() const { return HasState(TComponentStateFlag::csLoading); }
  bool IsDesigning() const { return HasState(TComponentStateFlag::csDesigning); }
  bool IsDestroying() const { return HasState(TComponentStateFlag::csDestroying); }
  bool HasState(TComponentStateFlag flag) const { return (state_ & static_cast<int>(flag)) != 0; }
  void SetState(TComponentStateFlag flag, bool on);

  // Called once the stored settings of a loaded window have all been applied.
  virtual void Loaded() { SetState(TComponentStateFlag::csLoading, false); }

  // Frees the owned components, last created first. Derived destructors that must run
  // before their members go call this first; ~TComponent calls it too.
  void DestroyComponents();

 private:
  void Insert(TComponent* component) { components_.push_back(component); }
  void Remove(TComponent* component);

  TComponent* owner_;
  std::vector<TComponent*> components_;
  std::string name_;
  int state_ = 0;
};

}  // namespace platform
