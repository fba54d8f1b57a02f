/*
 * Gives the rest of the program read-only views of byte arrays that are linked into it. A macro
 * declares each array together with a size constant, and each accessor joins that pair into a span
 * without copying. The arrays last as long as the program, so a caller may keep a span but must
 * never free or write through it.
 */
#include "assets/BuiltInAssets.h"

namespace assets {

namespace data {
// IntroBlock, for example, becomes data::IntroBlock and data::IntroBlockSize. The separate size is
// needed because an array declared without a bound has no sizeof here. The definitions need
// external linkage, which a namespace-scope const lacks by default in C++.
#define ORLENVO_ASSET(name)    \
  extern const uint8_t name[]; \
  extern const size_t name##Size;
ORLENVO_ASSET(IntroBlock)
ORLENVO_ASSET(MainPicture)
ORLENVO_ASSET(PlayStrip)
ORLENVO_ASSET(RecStrip)
ORLENVO_ASSET(OffStrip)
ORLENVO_ASSET(MinStrip)
ORLENVO_ASSET(StopStrip)
ORLENVO_ASSET(MainMask2)
ORLENVO_ASSET(SplashPicture)
ORLENVO_ASSET(SplashButtonStrip)
ORLENVO_ASSET(SplashMask2)
ORLENVO_ASSET(IconFile)
ORLENVO_ASSET(Icon16Rgba)
ORLENVO_ASSET(Icon22Rgba)
ORLENVO_ASSET(Icon24Rgba)
ORLENVO_ASSET(Icon48Rgba)
ORLENVO_ASSET(Icon64Rgba)
ORLENVO_ASSET(Icon128Rgba)
ORLENVO_ASSET(Icon256Rgba)
#undef ORLENVO_ASSET
}  // namespace data

std::span<const uint8_t> IntroBlock() {
  return {data::IntroBlock, data::IntroBlockSize};
}
std::span<const uint8_t> MainPicture() {
  return {data::MainPicture, data::MainPictureSize};
}
std::span<const uint8_t> PlayStrip() {
  return {data::PlayStrip, data::PlayStripSize};
}
std::span<const uint8_t> RecStrip() {
  return {data::RecStrip, data::RecStripSize};
}
std::span<const uint8_t> OffStrip() {
  return {data::OffStrip, data::OffStripSize};
}
std::span<const uint8_t> MinStrip() {
  return {data::MinStrip, data::MinStripSize};
}
std::span<const uint8_t> StopStrip() {
  return {data::StopStrip, data::StopStripSize};
}
std::span<const uint8_t> MainMask2() {
  return {data::MainMask2, data::MainMask2Size};
}
std::span<const uint8_t> SplashPicture() {
  return {data::SplashPicture, data::SplashPictureSize};
}
std::span<const uint8_t> SplashButtonStrip() {
  return {data::SplashButtonStrip, data::SplashButtonStripSize};
}
std::span<const uint8_t> SplashMask2() {
  return {data::SplashMask2, data::SplashMask2Size};
}
std::span<const uint8_t> IconFile() {
  return {data::IconFile, data::IconFileSize};
}
std::span<const IconDrawing> IconDrawings() {
  // Static because the returned span points into this table, which must outlive the call.
  static const IconDrawing drawings[] = {
      {16, {data::Icon16Rgba, data::Icon16RgbaSize}},
      {22, {data::Icon22Rgba, data::Icon22RgbaSize}},
      {24, {data::Icon24Rgba, data::Icon24RgbaSize}},
      {48, {data::Icon48Rgba, data::Icon48RgbaSize}},
      {64, {data::Icon64Rgba, data::Icon64RgbaSize}},
      {128, {data::Icon128Rgba, data::Icon128RgbaSize}},
      {256, {data::Icon256Rgba, data::Icon256RgbaSize}},
  };
  // The span takes its length from the array, so a new row needs no count changed.
  return drawings;
}

}  // namespace assets
