/*
 * Converts text between UTF-8 and UTF-16 with two calls each way: the first measures, the second
 * fills a string of that size. Empty text, text longer than an int can count, and a failed
 * measurement give an empty string.
 */
#include "platform/backend/win32/Win32Text.h"

#include <climits>

#include "platform/backend/win32/Win32Api.h"

namespace platform::win32 {

std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) {
    return {};
  }
  int length = static_cast<int>(text.size());
  int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (needed <= 0) {
    return {};
  }
  std::wstring wide(static_cast<size_t>(needed), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), needed);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) {
    return {};
  }
  int length = static_cast<int>(text.size());
  // The last two arguments must stay null, because the system refuses a default character for
  // CP_UTF8.
  int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) {
    return {};
  }
  std::string narrow(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), needed, nullptr, nullptr);
  return narrow;
}

}  // namespace platform::win32
