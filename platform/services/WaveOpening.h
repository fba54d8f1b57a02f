#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/services/WaveDevice.h"
#include "platform/services/WaveErrorDetails.h"

namespace platform {

// The steps of opening a wave device that every backend takes alike.

// BadFormat, with the reason kept in `details`, unless `format` is PCM whose fields agree.
WaveResult CheckPcm(bool capture, const WAVEFORMATEX& format, WaveErrorDetails& details);

// Opens `made` with `open(device, detail)`; on failure keeps the detail in `details` and
// returns the code, on success posts the open notification and hands the device to `device`.
template <class Interface, class Device, class Open>
WaveResult OpenAndHandOver(bool capture, std::unique_ptr<Interface>& device,
                           std::unique_ptr<Device> made, Open open, WaveNotify notify,
                           WaveErrorDetails& details) {
  std::string detail;
  if (WaveResult r = open(*made, detail)) {
    details.Set(capture, r, std::move(detail));
    return r;
  }
  if (notify.Loop != nullptr) {
    notify.Loop->Post(notify.Target, Message{capture ? MM_WIM_OPEN : MM_WOM_OPEN, 0, 0});
  }
  device = std::move(made);
  return waveerr::NoError;
}

}  // namespace platform
