/*
 * Checks headers, queues them first in, first out, and hands them back. A header passes through
 * CheckQueueable, Push, Pop and GiveBackHeader in that order. Pop leaves WHDR_INQUEUE set, so
 * until GiveBackHeader the checks still answer StillPlaying for it.
 */
#include "platform/services/WaveHeaderQueue.h"

namespace platform {

WaveResult CheckPreparable(const WAVEHDR* header, bool closed) {
  if (closed) {
    return waveerr::InvalidHandle;
  }
  if (header == nullptr) {
    return waveerr::InvalidParam;
  }
  if ((header->Flags & WHDR_INQUEUE) != 0) {
    return waveerr::StillPlaying;
  }
  return waveerr::NoError;
}

WaveResult CheckQueueable(const WAVEHDR* header, WaveResult usable) {
  // The device's state outranks the header's: a lost device answers DeviceLost even for a null
  // header.
  if (usable != waveerr::NoError) {
    return usable;
  }
  if (header == nullptr || header->Data == nullptr) {
    return waveerr::InvalidParam;
  }
  if ((header->Flags & WHDR_PREPARED) == 0) {
    return waveerr::Unprepared;
  }
  if ((header->Flags & WHDR_INQUEUE) != 0) {
    return waveerr::StillPlaying;
  }
  return waveerr::NoError;
}

void WaveHeaderQueue::Push(WAVEHDR* header) {
  header->Next = nullptr;
  header->Flags = (header->Flags & ~WHDR_DONE) | WHDR_INQUEUE;
  if (tail_ != nullptr) {
    tail_->Next = header;
  } else {
    head_ = header;
  }
  tail_ = header;
}

WAVEHDR* WaveHeaderQueue::Pop() {
  WAVEHDR* header = head_;
  if (header != nullptr) {
    head_ = header->Next;
    // Taking the last header must clear the tail too, or the next Push would link behind a header
    // already gone and leave the head null.
    if (head_ == nullptr) {
      tail_ = nullptr;
    }
    header->Next = nullptr;
  }
  return header;
}

void GiveBackHeader(WAVEHDR* header, bool capture, bool lost, WaveNotify notify) {
  // The flags change before the post, so whoever handles the message finds the header done and
  // free to queue again.
  header->Flags = (header->Flags & ~WHDR_INQUEUE) | WHDR_DONE;
  if (notify.Loop != nullptr) {
    notify.Loop->Post(notify.Target, Message{capture ? MM_WIM_DATA : MM_WOM_DONE,
                                             lost ? waveerr::DeviceLost : waveerr::NoError,
                                             reinterpret_cast<intptr_t>(header)});
  }
}

}  // namespace platform
