#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/ModelPhrase.h"
#include "platform/services/EventLoop.h"

namespace app {

// Reads a model phrase off the GUI thread, so that decoding a long or slow file never holds
// the windows, and hands the result back on the GUI thread through the main loop. One read at
// a time: a file asked for while another is read waits for it, and only the last one asked for
// is handed on (the user changed their mind).
class ModelLoader {
 public:
  using Done = std::function<void(ModelLoad load)>;

  ModelLoader();
  // Waits for a read still in progress (a read is bounded); its result goes nowhere.
  ~ModelLoader();
  ModelLoader(const ModelLoader&) = delete;
  ModelLoader& operator=(const ModelLoader&) = delete;

  // GUI thread. `done` runs later, from the main loop, with what LoadModelPhrase made of the file.
  void Load(const std::string& path, int32_t bufferSamples, Done done);
  // Whether a read is in progress or its result has not been handed on yet.
  bool Busy() const { return reading_ || pending_.has_value(); }
  // Waits until the read in progress has finished; its result is then waiting in the loop.
  void FinishRead();

 private:
  struct Request {
    std::string Path;
    int32_t BufferSamples = 0;
    Done OnDone;
  };
  struct Result;

  void Begin(Request request);
  void Arrived();

  std::shared_ptr<Result> result_;
  platform::TargetId target_ = 0;
  std::thread worker_;
  bool reading_ = false;
  Done done_;
  std::optional<Request> pending_;
};

}  // namespace app
