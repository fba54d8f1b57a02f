#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

// The program's text is UTF-8; the system's wide calls take UTF-16. Malformed sequences
// become U+FFFD rather than cutting the text short.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

}  // namespace platform::win32
