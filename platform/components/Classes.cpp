/*
 * Keeps the ownership tree: a component enters its owner's list when constructed, leaves it when
 * destroyed, and destroys what it owns first.
 */
#include "platform/components/Classes.h"

#include <algorithm>

namespace platform {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_ != nullptr) {
    owner_->Insert(this);
  }
}

TComponent::~TComponent() {
  SetState(TComponentStateFlag::csDestroying, true);
  DestroyComponents();
  if (owner_ != nullptr) {
    owner_->Remove(this);
  }
}

void TComponent::SetState(TComponentStateFlag flag, bool on) {
  if (on) {
    state_ |= static_cast<int>(flag);
  } else {
    state_ &= ~static_cast<int>(flag);
  }
}

void TComponent::DestroyComponents() {
  SetState(TComponentStateFlag::csDestroying, true);
  // The last entry is looked up afresh each time, because destroying one component may also remove
  // others from the list.
  while (!components_.empty()) {
    TComponent* last = components_.back();
    delete last;  // its destructor removes it from components_
  }
}

void TComponent::Remove(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it != components_.end()) {
    components_.erase(it);
  }
}

}  // namespace platform
