/*
 * Wires a loop, window system and services to one driver, and runs scripted steps from the
 * driver's idle hook, one step per idle call. Message boxes are recorded, then dismissed at once
 * or held until DismissMessageBox.
 */
#include "platform/backend/headless/HeadlessEnvironment.h"

#include <stdexcept>

namespace platform::headless {

HeadlessEnvironment::HeadlessEnvironment()
    : loop_(driver_), windows_(loop_), services_({.Loop = &loop_, .Windows = &windows_}) {
  SetMessageBoxWatcher([this](const MessageBoxInfo& info, const std::function<void()>& dismiss) {
    messageBoxes_.push_back(info);
    if (autoDismiss_) {
      dismiss();
    } else {
      dismiss_ = dismiss;
    }
  });
  application_ = std::make_unique<ApplicationScope>();
}

HeadlessEnvironment::~HeadlessEnvironment() {
  // The hooks go first so that no script step runs while the application is torn down. The watcher
  // captures this object, so it must be removed too.
  driver_.OnIdle = nullptr;
  driver_.OnPump = nullptr;
  application_.reset();
  SetMessageBoxWatcher(nullptr);
}

const HeadlessWindowSystem::Window* HeadlessEnvironment::Window(const TForm& form) const {
  return form.Handle() != 0 ? windows_.Find(form.Handle()) : nullptr;
}

void HeadlessEnvironment::DismissMessageBox() {
  // Emptied before the call, so a box opened during the dismissal can store its own callback
  // without losing it.
  std::function<void()> dismiss = std::move(dismiss_);
  dismiss_ = nullptr;
  if (dismiss) {
    dismiss();
  }
}

void HeadlessEnvironment::Script(std::deque<std::function<void()>> steps) {
  auto pending = std::make_shared<std::deque<std::function<void()>>>(std::move(steps));
  script_ = pending;
  driver_.OnIdle = [pending](std::optional<Micros>) {
    if (pending->empty()) {
      throw std::runtime_error("the loop waits for input after the script has ended");
    }
    // Removed before it runs, so a step that re-enters the loop meets the next step, not itself.
    std::function<void()> step = std::move(pending->front());
    pending->pop_front();
    step();
  };
}

void HeadlessEnvironment::RunScript(std::deque<std::function<void()>> steps) {
  Script(std::move(steps));
  std::shared_ptr<std::deque<std::function<void()>>> pending = script_;
  // Clears the script even when a step throws.
  struct Clear {
    HeadlessEnvironment& env;
    ~Clear() { env.ClearScript(); }
  } clear{*this};
  loop_.ProcessPending();
  loop_.RunUntil([&pending] { return pending->empty(); });
  loop_.ProcessPending();
}

void HeadlessEnvironment::ClearScript() {
  driver_.OnIdle = nullptr;
  script_.reset();
}

}  // namespace platform::headless
