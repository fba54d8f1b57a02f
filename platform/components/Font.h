#pragma once

#include <cstdint>
#include <string>

#include "platform/components/Classes.h"
#include "platform/components/Colors.h"
#include "platform/services/FontEngine.h"

namespace platform {

// A font: face name, height, colour and style. Changes fire OnChange.
class TFont : public TPersistent {
 public:
  TFont();

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  // Negative: the character height in pixels; positive: the cell height.
  int Height() const { return height_; }
  void SetHeight(int height);
  // Points at 96 pixels per inch (Height = -Size * 96 / 72).
  int Size() const;
  void SetSize(int points);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  bool Bold() const { return bold_; }
  void SetBold(bool bold);
  bool Italic() const { return italic_; }
  uint8_t Charset() const { return charset_; }  // 1: the default character set
  void SetCharset(uint8_t charset);

  void Assign(const TFont& other);
  bool SameAs(const TFont& other) const;
  FontSpec Spec() const { return {name_, height_, bold_, italic_}; }

  TNotifyEvent OnChange;

 private:
  void Changed();

  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  TColor color_ = clWindowText;
  bool bold_ = false;
  bool italic_ = false;
  uint8_t charset_ = 1;
};

}  // namespace platform
