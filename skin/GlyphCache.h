#pragma once

#include <cstdint>
#include <vector>

#include "platform/components/Bitmap.h"
#include "platform/components/Colors.h"
#include "platform/components/ImgList.h"

namespace skin {

// A masked image list of one image size that knows which of its slots are in use, so that
// the slots freed by one button are taken again by the next images stored.
class TGlyphList : public platform::TImageList {
 public:
  TGlyphList(int width, int height);

  // The lowest free slot, or a new blank one at the end. The slot is marked used but not
  // counted: StoreMasked counts it once it holds an image.
  int TakeSlot();
  // Stores `image` (of the list's size) in a free slot with a mask that makes every pixel of
  // `key` transparent; platform::clDefault takes the image's own bottom-left pixel as the key.
  int StoreMasked(const platform::TBitmap& image, platform::TColor key);
  // Gives a slot back; a slot not in use is left alone.
  void FreeSlot(int slot);

  int UseCount() const { return useCount_; }
  bool SlotUsed(int slot) const;

 private:
  std::vector<bool> usedSlots_;
  int useCount_ = 0;
};

// The glyph lists of the process, one per image size. A list is created by the first
// AcquireList for its size and destroyed by the ReleaseList that finds it unused.
class TGlyphCache : public platform::TObject {
 public:
  TGlyphCache() = default;
  // Frees the container only: the cache is destroyed once it holds no list.
  ~TGlyphCache() override = default;

  TGlyphList* AcquireList(int width, int height);
  // Destroys `list` when none of its slots is in use; null or a used list: nothing.
  void ReleaseList(TGlyphList* list);
  bool IsEmpty() const { return lists_.empty(); }

  const std::vector<TGlyphList*>& Lists() const { return lists_; }

 private:
  std::vector<TGlyphList*> lists_;  // in creation order
};

// The one cache that every button's glyph shares. Created with the first glyph manager (or
// the first image built after it was destroyed); destroyed by the glyph manager whose
// destruction leaves it empty.
extern TGlyphCache* SharedGlyphCache;

}  // namespace skin
