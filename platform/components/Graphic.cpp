/*
 * Stores a graphic's transparency and reports a change only when the value flips.
 */
#include "platform/components/Graphic.h"

namespace platform {

void TGraphic::SetTransparent(bool transparent) {
  if (transparent != transparent_) {
    transparent_ = transparent;
    Changed();
  }
}

}  // namespace platform
