#pragma once

#include <functional>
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

// An object whose settings a stored window description can carry.
class TPersistent : public TObject {};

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
