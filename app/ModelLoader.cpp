/*
 * Runs LoadModelPhrase on a worker thread and brings its result back through a message to the main
 * loop. Load starts a read or parks the request; the worker stores its result and posts; Arrived
 * then starts the parked request or calls the callback. The worker gets copies and the shared
 * Result, not the loader itself, so only Result needs a lock.
 */
#include "app/ModelLoader.h"

#include <mutex>
#include <utility>

namespace app {

namespace {
constexpr uint32_t kModelRead = 0x8001;  // the application's own range
}  // namespace

struct ModelLoader::Result {
  std::mutex Mutex;
  ModelLoad Load;
};

ModelLoader::ModelLoader() : result_(std::make_shared<Result>()) {
  if (platform::EventLoop::HasMain()) {
    target_ = platform::EventLoop::Main().AddTarget([this](const platform::Message& message) {
      if (message.Msg == kModelRead) {
        Arrived();
      }
    });
  }
}

// The worker is joined first, so it cannot post to a target already removed.
ModelLoader::~ModelLoader() {
  FinishRead();
  if (target_ != 0 && platform::EventLoop::HasMain()) {
    platform::EventLoop::Main().RemoveTarget(target_);
  }
}

void ModelLoader::Load(const std::string& path, int32_t bufferSamples, Done done) {
  Request request{path, bufferSamples, std::move(done)};
  if (reading_) {
    pending_ = std::move(request);  // after the read in progress, in place of its result
    return;
  }
  Begin(std::move(request));
}

void ModelLoader::Begin(Request request) {
  done_ = std::move(request.OnDone);
  if (target_ == 0) {  // no loop to hand it back through: read here
    ModelLoad load = LoadModelPhrase(request.Path, request.BufferSamples);
    Done done = std::move(done_);
    done(std::move(load));
    return;
  }
  reading_ = true;
  platform::EventLoop* loop = &platform::EventLoop::Main();
  worker_ = std::thread([result = result_, loop, target = target_, path = std::move(request.Path),
                         samples = request.BufferSamples] {
    ModelLoad load = LoadModelPhrase(path, samples);
    {
      std::lock_guard<std::mutex> lock(result->Mutex);
      result->Load = std::move(load);
    }
    loop->Post(target, platform::Message{kModelRead, 0, 0});
  });
}

void ModelLoader::FinishRead() {
  if (worker_.joinable()) {
    worker_.join();
  }
}

void ModelLoader::Arrived() {
  // Must come before Begin assigns worker_: assigning over a joinable std::thread terminates the
  // program.
  FinishRead();
  reading_ = false;
  ModelLoad load;
  {
    std::lock_guard<std::mutex> lock(result_->Mutex);
    load = std::move(result_->Load);
    result_->Load = {};
  }
  // With A being read and then B and C asked for, C has replaced B; A's result is dropped here and
  // only C's callback is left to run.
  if (pending_) {
    Request next = std::move(*pending_);
    pending_.reset();
    Begin(std::move(next));
    return;
  }
  // Moved out first, so the callback may call Load again without overwriting itself while it runs.
  Done done = std::move(done_);
  done_ = nullptr;
  if (done) {
    done(std::move(load));
  }
}

}  // namespace app
