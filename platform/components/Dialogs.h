#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// A modal message box titled with the application's title, showing `text` and an OK button.
// The text keeps its own line breaks and is wrapped at spaces to fit the screen, a word too
// long for a line broken where it must; a text too long for the screen ends in an ellipsis.
// The box belongs to the window in front, if one shows: it stays above it and has no taskbar
// entry of its own; its size is fixed. Its nested loop goes on dispatching everything. Enter,
// Escape or Space close it too.
void ShowMessage(const std::string& text);

// What a message box shows, for whoever watches them (tests, scripted runs).
struct MessageBoxInfo {
  std::string Title;
  std::string Text;
  std::vector<std::string> Lines;  // the text as shown, line by line
};

// Called once a message box is on screen, inside its modal loop; `dismiss` closes it (now or
// later, while the box is up). One watcher at a time; null removes it.
using MessageBoxWatcher =
    std::function<void(const MessageBoxInfo& info, const std::function<void()>& dismiss)>;
void SetMessageBoxWatcher(MessageBoxWatcher watcher);

}  // namespace platform
