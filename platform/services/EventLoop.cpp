/*
 * Runs posted messages, timers and painting on one thread, in that order of priority. Each
 * dispatch pumps native events, then does at most one unit of work, so a new message gets ahead of
 * waiting ticks and paints. Only the posted queue is guarded by a mutex; targets, timers and paint
 * marks have no lock and belong to the loop's thread.
 */
#include "platform/services/EventLoop.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace platform {

namespace {
EventLoop* mainLoop = nullptr;
}

EventLoop::EventLoop(LoopDriver& driver) : driver_(driver) {}

EventLoop::~EventLoop() {
  // Clears the shared pointer only if it names this loop, so destroying another loop leaves the
  // main one installed.
  if (mainLoop == this) {
    mainLoop = nullptr;
  }
}

EventLoop& EventLoop::Main() {
  if (mainLoop == nullptr) {
    throw std::logic_error("no event loop installed");
  }
  return *mainLoop;
}

bool EventLoop::HasMain() {
  return mainLoop != nullptr;
}

void EventLoop::SetMain(EventLoop* loop) {
  mainLoop = loop;
}

TargetId EventLoop::AddTarget(MessageHandler handler) {
  TargetId id = nextTarget_++;
  targets_.emplace(id, std::make_shared<MessageHandler>(std::move(handler)));
  return id;
}

void EventLoop::RemoveTarget(TargetId target) {
  targets_.erase(target);
  // The set and the order queue must hold the same targets, so both drop it together.
  if (invalid_.erase(target) != 0) {
    std::erase(invalidOrder_, target);
  }
}

bool EventLoop::HasTarget(TargetId target) const {
  return targets_.contains(target);
}

void EventLoop::Post(TargetId target, const Message& message) {
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back({target, message});
  }
  // Wakes the driver after the message is queued and the lock released, so a sleeping loop finds
  // it on waking.
  driver_.Wake();
}

TimerId EventLoop::AddTimer(uint32_t intervalMs, std::function<void()> onTick) {
  intervalMs = std::max<uint32_t>(intervalMs, 1);
  TimerId id = nextTimer_++;
  timers_.emplace(id, Timer{intervalMs, Now() + std::chrono::milliseconds(intervalMs),
                            std::make_shared<std::function<void()>>(std::move(onTick))});
  return id;
}

void EventLoop::RemoveTimer(TimerId timer) {
  timers_.erase(timer);
}

bool EventLoop::HasTimer(TimerId timer) const {
  return timers_.contains(timer);
}

void EventLoop::InvalidateTarget(TargetId target) {
  // The set filters out repeated marks, while the queue keeps the order of the first ones.
  if (targets_.contains(target) && invalid_.insert(target).second) {
    invalidOrder_.push_back(target);
  }
}

void EventLoop::Deliver(TargetId target, const Message& message) {
  auto it = targets_.find(target);
  if (it == targets_.end()) {
    return;  // the target is gone: the message is dropped
  }
  // Holding the handler keeps it alive if the target removes itself while handling.
  std::shared_ptr<MessageHandler> handler = it->second;
  (*handler)(message);
}

bool EventLoop::DeliverPosted() {
  Posted next;
  {
    std::lock_guard lock(queueMutex_);
    if (queue_.empty()) {
      return false;
    }
    next = queue_.front();
    queue_.pop_front();
  }
  // Runs outside the lock, because a handler that calls Post would otherwise block on the mutex
  // its own thread holds.
  Deliver(next.Target, next.Msg);
  return true;
}

bool EventLoop::FireDueTimer() {
  Micros now = Now();
  auto due = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    // Picks the most overdue timer; on a tie the strict comparison keeps the lower id.
    if (it->second.Due <= now && (due == timers_.end() || it->second.Due < due->second.Due)) {
      due = it;
    }
  }
  if (due == timers_.end()) {
    return false;
  }
  // No catch-up: whatever was missed, the next tick is one interval from now.
  due->second.Due = now + std::chrono::milliseconds(due->second.IntervalMs);
  // This copy keeps the callback alive if it removes its own timer while running.
  std::shared_ptr<std::function<void()>> onTick = due->second.OnTick;
  (*onTick)();
  return true;
}

bool EventLoop::DeliverPaint() {
  if (invalidOrder_.empty()) {
    return false;
  }
  TargetId target = invalidOrder_.front();
  invalidOrder_.pop_front();
  // The mark goes before the handler runs, so invalidating again during WM_PAINT queues a new
  // paint instead of being lost.
  invalid_.erase(target);
  Deliver(target, Message{WM_PAINT, 0, 0});
  return true;
}

bool EventLoop::DispatchOne() {
  driver_.PumpNative(*this);
  return DeliverPosted() || FireDueTimer() || DeliverPaint();
}

int EventLoop::ProcessPending() {
  int units = 0;
  // Work added by handlers counts too, so a handler that always posts again keeps this from
  // returning.
  while (DispatchOne()) {
    ++units;
  }
  return units;
}

std::optional<Micros> EventLoop::TimeToNextTimer() {
  if (timers_.empty()) {
    return std::nullopt;
  }
  Micros next = Micros::max();
  for (const auto& [id, timer] : timers_) {
    next = std::min(next, timer.Due);
  }
  // An overdue timer gives zero, not a negative wait.
  return std::max(Micros(0), next - Now());
}

void EventLoop::RunUntil(const std::function<bool()>& done) {
  ++depth_;
  // Restores the depth even when a handler or done throws.
  struct DepthGuard {
    int& depth;
    ~DepthGuard() { --depth; }
  } guard{depth_};
  while (!done()) {
    if (DispatchOne()) {
      continue;
    }
    // The native pump may have changed the condition though no unit ran; without this check the
    // loop could sleep after it was met.
    if (done()) {
      break;
    }
    driver_.Wait(TimeToNextTimer());
  }
}

}  // namespace platform
