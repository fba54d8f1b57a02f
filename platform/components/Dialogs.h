#pragma once

#include <functional>
#include <string>

namespace platform {

// A modal message box titled with the application's title, showing `text` (line breaks
// honoured) and an OK button. It belongs to the window in front, if one shows: it stays
// above it and has no taskbar entry of its own; its size is fixed. Its nested loop goes on
// dispatching everything. Enter, Escape or Space close it too.
void ShowMessage(const std::string& text);

// What a message box shows, for whoever watches them (tests, scripted runs).
struct MessageBoxInfo {
  std::string Title;
  std::string Text;
};

// Called once a message box is on screen, inside its modal loop; `dismiss` closes it (now or
// later, while the box is up). One watcher at a time; null removes it.
using MessageBoxWatcher =
    std::function<void(const MessageBoxInfo& info, const std::function<void()>& dismiss)>;
void SetMessageBoxWatcher(MessageBoxWatcher watcher);

}  // namespace platform
