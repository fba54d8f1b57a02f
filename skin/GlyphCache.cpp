/*
 * Shares masked image lists between users of one image size and recycles their slots. A user gets
 * a list from AcquireList, fills a slot with StoreMasked, gives it back with FreeSlot, then offers
 * the list to ReleaseList, which keeps it while the use count is above zero.
 */
#include "skin/GlyphCache.h"

#include <algorithm>

namespace skin {

TGlyphCache* SharedGlyphCache = nullptr;

TGlyphList::TGlyphList(int width, int height) : TImageList(width, height) {}

int TGlyphList::TakeSlot() {
  auto freeSlot = std::find(usedSlots_.begin(), usedSlots_.end(), false);
  size_t slot = 0;
  if (freeSlot == usedSlots_.end()) {
    slot = static_cast<size_t>(Add(nullptr, nullptr));
    // Keeps one flag per image up to the new index; the flag is set below.
    usedSlots_.resize(slot + 1, false);
  } else {
    slot = static_cast<size_t>(freeSlot - usedSlots_.begin());
  }
  usedSlots_[slot] = true;
  return static_cast<int>(slot);
}

int TGlyphList::StoreMasked(const platform::TBitmap& image, platform::TColor key) {
  const int slot = TakeSlot();
  try {
    ReplaceMasked(slot, image, key);
  } catch (...) {
    // The slot holds no image of ours: leave it free for the next one.
    usedSlots_[static_cast<size_t>(slot)] = false;
    throw;
  }
  ++useCount_;
  return slot;
}

void TGlyphList::FreeSlot(int slot) {
  // The check makes a second free of one slot harmless: the count drops once.
  if (SlotUsed(slot)) {
    --useCount_;
    usedSlots_[static_cast<size_t>(slot)] = false;
  }
}

bool TGlyphList::SlotUsed(int slot) const {
  return slot >= 0 && static_cast<size_t>(slot) < usedSlots_.size() &&
         usedSlots_[static_cast<size_t>(slot)];
}

TGlyphList* TGlyphCache::AcquireList(int width, int height) {
  for (auto it = lists_.rbegin(); it != lists_.rend(); ++it) {
    if ((*it)->Width() == width && (*it)->Height() == height) {
      return *it;
    }
  }
  lists_.push_back(new TGlyphList(width, height));
  return lists_.back();
}

void TGlyphCache::ReleaseList(TGlyphList* list) {
  // The count is read before the lookup, so `list` must still be alive.
  if (list == nullptr || list->UseCount() != 0) {
    return;
  }
  auto it = std::find(lists_.begin(), lists_.end(), list);
  if (it != lists_.end()) {
    lists_.erase(it);
    delete list;
  }
}

}  // namespace skin
