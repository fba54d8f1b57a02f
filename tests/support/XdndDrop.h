#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace test_support {

struct XdndDropOutcome {
  bool Dropped = false;  // the target took the drop and said it finished
  std::string WhyNot;    // what failed, when not
};

// Drops files on the window under the screen point (x, y) of `display` (":N") as a file manager
// does, through XDND: a source window of its own owns the XdndSelection, sends XdndEnter
// (text/uri-list), XdndPosition, waits for XdndStatus, sends XdndDrop, answers the target's
// request for the selection with the `file://` URIs of `paths` (percent-encoded), and waits for
// XdndFinished. The whole exchange must end within `limit`. Its own X connection: call it from
// a process (or thread) other than the one that runs the target's loop.
XdndDropOutcome XdndDrop(const std::string& display, int x, int y,
                         const std::vector<std::string>& paths,
                         std::chrono::milliseconds limit = std::chrono::seconds(5));

// The text/uri-list of `paths` (absolute): one `file://` URI a line, CR LF after each, every
// byte but the unreserved ones and '/' percent-encoded.
std::string FileUriList(const std::vector<std::string>& paths);

}  // namespace test_support
