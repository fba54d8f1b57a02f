#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "skin/ButtonGlyph.h"
#include "skin/GlyphCache.h"
#include "tests/skin/SkinFixtures.h"

namespace skin {
namespace {

using platform::TBitmap;
using platform::TRect;

class GlyphCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SharedGlyphCache, nullptr); }
  void TearDown() override { EXPECT_EQ(SharedGlyphCache, nullptr); }

  // A glyph manager with a strip of four square images of `size`.
  static std::unique_ptr<TButtonGlyph> Glyph(int size) {
    auto glyph = std::make_unique<TButtonGlyph>();
    TBitmap strip;
    EXPECT_TRUE(strip.LoadFromBytes(test::MakeStrip(size, size)));
    glyph->AssignStrip(&strip);
    EXPECT_EQ(glyph->NumGlyphs(), 4);
    return glyph;
  }
};

TEST_F(GlyphCacheTest, SlotsAreTakenLowestFirstAndCountedWhenStored) {
  TGlyphList list(2, 2);
  TBitmap image(2, 2);
  EXPECT_EQ(list.TakeSlot(), 0);  // an empty list grows
  EXPECT_EQ(list.UseCount(), 0);  // taking alone does not count
  EXPECT_EQ(list.StoreMasked(image, platform::clDefault), 1);
  EXPECT_EQ(list.StoreMasked(image, platform::clDefault), 2);
  EXPECT_EQ(list.UseCount(), 2);
  EXPECT_EQ(list.Count(), 3);
  list.FreeSlot(1);
  list.FreeSlot(1);  // not in use any more: nothing
  list.FreeSlot(7);  // never existed: nothing
  EXPECT_EQ(list.UseCount(), 1);
  EXPECT_EQ(list.StoreMasked(image, platform::clDefault), 1);  // reused before growing
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.StoreMasked(image, platform::clDefault), 3);
  EXPECT_EQ(list.Count(), 4);
}

TEST_F(GlyphCacheTest, ListsAreSharedBySizeAndFreedWhenUnused) {
  TGlyphCache cache;
  TGlyphList* a = cache.AcquireList(4, 4);
  TGlyphList* b = cache.AcquireList(5, 4);
  EXPECT_NE(a, b);
  EXPECT_EQ(cache.AcquireList(4, 4), a);
  EXPECT_EQ(cache.Lists().size(), 2u);
  TBitmap image(4, 4);
  const int slot = a->StoreMasked(image, platform::clDefault);
  cache.ReleaseList(a);  // in use: stays
  cache.ReleaseList(nullptr);
  EXPECT_EQ(cache.Lists().size(), 2u);
  a->FreeSlot(slot);
  cache.ReleaseList(a);
  cache.ReleaseList(b);
  EXPECT_TRUE(cache.IsEmpty());
}

TEST_F(GlyphCacheTest, ButtonsOfOneImageSizeShareOneList) {
  auto first = Glyph(4);
  auto second = Glyph(4);
  auto other = Glyph(5);
  first->StateImage(vsUp);
  first->StateImage(vsDown);
  second->StateImage(vsUp);
  other->StateImage(vsUp);
  EXPECT_EQ(first->SharedList(), second->SharedList());
  EXPECT_NE(first->SharedList(), other->SharedList());
  EXPECT_EQ(SharedGlyphCache->Lists().size(), 2u);
  EXPECT_EQ(first->SharedList()->UseCount(), 3);
  EXPECT_EQ(second->StateIndex(vsUp), 2);
}

TEST_F(GlyphCacheTest, FreedSlotsAreTakenAgainAndTheLastReleaseFreesTheList) {
  auto first = Glyph(4);
  auto second = Glyph(4);
  first->StateImage(vsUp);
  first->StateImage(vsHot);
  second->StateImage(vsUp);
  TGlyphList* list = second->SharedList();
  ASSERT_EQ(list->Count(), 3);
  first.reset();  // frees slots 0 and 1
  EXPECT_EQ(list->UseCount(), 1);
  EXPECT_EQ(second->StateImage(vsDisabled), 0);
  EXPECT_EQ(second->StateImage(vsHot), 1);
  EXPECT_EQ(list->Count(), 3);  // reused, not grown
  second->ReleaseImages();
  EXPECT_EQ(second->SharedList(), nullptr);
  // The release that freed the list's last slot destroyed it; the cache itself stays while
  // a glyph manager lives.
  ASSERT_NE(SharedGlyphCache, nullptr);
  EXPECT_TRUE(SharedGlyphCache->IsEmpty());
}

TEST_F(GlyphCacheTest, AnImageTheListFailsToStoreLeavesItsSlotFreeAndTheNextDrawTriesAgain) {
  auto holder = Glyph(4);  // keeps the list alive through slot 0
  auto glyph = Glyph(4);
  holder->StateImage(vsUp);
  glyph->StateImage(vsUp);
  TGlyphList* list = holder->SharedList();
  glyph->ReleaseImages();
  ASSERT_EQ(list->Count(), 2);
  // Behind the cache's back the list loses the image of its free slot 1: storing there fails.
  list->Delete(1);
  TBitmap paper(4, 4);
  paper.Canvas()->Brush()->SetColor(platform::clWhite);
  paper.Canvas()->FillRect(TRect{0, 0, 4, 4});
  const TRect area{0, 0, 4, 4};
  EXPECT_THROW(glyph->Draw(*paper.Canvas(), area, "", blGlyphLeft, -1, 4, vsUp), std::out_of_range);
  EXPECT_EQ(glyph->StateIndex(vsUp), -1);
  EXPECT_FALSE(list->SlotUsed(1));
  EXPECT_EQ(list->UseCount(), 1);
  EXPECT_EQ(paper.Pixel(1, 1), platform::clWhite);

  list->Add(nullptr, nullptr);  // the slot has an image to replace again
  glyph->Draw(*paper.Canvas(), area, "", blGlyphLeft, -1, 4, vsUp);
  EXPECT_EQ(glyph->StateIndex(vsUp), 1);
  EXPECT_TRUE(list->SlotUsed(1));
  EXPECT_EQ(list->UseCount(), 2);
  EXPECT_EQ(paper.Pixel(1, 1), test::kLookColor[vsUp]);
}

TEST_F(GlyphCacheTest, CacheGoesWithTheGlyphThatLeavesItEmpty) {
  auto keeper = Glyph(4);
  auto imageless = Glyph(6);
  keeper->StateImage(vsUp);
  imageless.reset();  // a list remains: the cache stays
  ASSERT_NE(SharedGlyphCache, nullptr);
  keeper.reset();
  EXPECT_EQ(SharedGlyphCache, nullptr);
}

TEST_F(GlyphCacheTest, CacheIsMadeAgainByTheNextImageBuilt) {
  auto survivor = Glyph(4);
  auto passing = Glyph(4);
  passing.reset();  // no list in the cache: it goes, though a glyph manager remains
  EXPECT_EQ(SharedGlyphCache, nullptr);
  EXPECT_NE(survivor->StateImage(vsUp), -1);
  ASSERT_NE(SharedGlyphCache, nullptr);
  EXPECT_EQ(SharedGlyphCache->Lists().size(), 1u);
  survivor.reset();
}

}  // namespace
}  // namespace skin
