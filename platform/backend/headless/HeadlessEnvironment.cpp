#include "platform/backend/headless/HeadlessEnvironment.h"

#include <stdexcept>

#include "platform/FontEngine.h"

namespace platform::headless {

HeadlessEnvironment::HeadlessEnvironment() : loop_(driver_), windows_(loop_) {
  if (EventLoop::HasMain() || WindowSystem::HasCurrent()) {
    throw std::logic_error("another platform environment is installed");
  }
  EventLoop::SetMain(&loop_);
  WindowSystem::SetCurrent(&windows_);
  FontEngine::SetCurrent(nullptr);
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
  driver_.OnIdle = nullptr;
  driver_.OnPump = nullptr;
  application_.reset();
  SetMessageBoxWatcher(nullptr);
  WindowSystem::SetCurrent(nullptr);
  EventLoop::SetMain(nullptr);
}

const HeadlessWindowSystem::Window* HeadlessEnvironment::Window(const TForm& form) const {
  return form.Handle() != 0 ? windows_.Find(form.Handle()) : nullptr;
}

void HeadlessEnvironment::DismissMessageBox() {
  std::function<void()> dismiss = std::move(dismiss_);
  dismiss_ = nullptr;
  if (dismiss) {
    dismiss();
  }
}

void HeadlessEnvironment::Script(std::deque<std::function<void()>> steps) {
  auto pending = std::make_shared<std::deque<std::function<void()>>>(std::move(steps));
  auto previous = std::move(driver_.OnIdle);
  driver_.OnIdle = [pending](std::optional<Micros>) {
    if (pending->empty()) {
      throw std::runtime_error("the loop waits for input after the script has ended");
    }
    std::function<void()> step = std::move(pending->front());
    pending->pop_front();
    step();
  };
  struct RestoreIdle {
    HeadlessLoopDriver& driver;
    std::function<void(std::optional<Micros>)> previous;
    ~RestoreIdle() { driver.OnIdle = std::move(previous); }
  } restore{driver_, std::move(previous)};
  loop_.ProcessPending();
  loop_.RunUntil([&pending] { return pending->empty(); });
  loop_.ProcessPending();
}

}  // namespace platform::headless
