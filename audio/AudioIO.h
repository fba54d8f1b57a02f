#pragma once

// The sound streams: the base with the settings and buffers every stream shares
// (StreamBase.h), the device exchange both directions share (DeviceStream.h), and the two
// directions, TAudioOut for playback and TAudioIn for capture.
#include "audio/AudioIn.h"
#include "audio/AudioOut.h"
#include "audio/DeviceStream.h"
#include "audio/StreamBase.h"
