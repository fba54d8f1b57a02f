/*
 * Acts as the source side of an XDND drag, so a test can drop files on another client's window
 * without moving a pointer. XdndDrop finds the target, takes the selection and sends the drag
 * messages in protocol order; Await runs the event loop between them and lets a callback answer
 * data requests while it looks for the awaited reply. Each step needs the one before: the
 * timestamp needs the source window's event mask, and the selection needs the timestamp.
 */
#include "tests/support/XdndDrop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace test_support {

namespace {

constexpr long kOurVersion = 5;
using Clock = std::chrono::steady_clock;

// The protocol's atoms (XdndStatus as Answer: Xlib takes "Status" for a macro).
struct Atoms {
  Atom Aware, Enter, Position, Answer, Leave, Drop, Finished, Selection, ActionCopy, UriList,
      Targets;
  explicit Atoms(Display* d)
      : Aware(XInternAtom(d, "XdndAware", False)),
        Enter(XInternAtom(d, "XdndEnter", False)),
        Position(XInternAtom(d, "XdndPosition", False)),
        Answer(XInternAtom(d, "XdndStatus", False)),
        Leave(XInternAtom(d, "XdndLeave", False)),
        Drop(XInternAtom(d, "XdndDrop", False)),
        Finished(XInternAtom(d, "XdndFinished", False)),
        Selection(XInternAtom(d, "XdndSelection", False)),
        ActionCopy(XInternAtom(d, "XdndActionCopy", False)),
        UriList(XInternAtom(d, "text/uri-list", False)),
        Targets(XInternAtom(d, "TARGETS", False)) {}
};

// The XDND version a window declares, 0 when it takes no drops.
long AwareVersion(Display* d, const Atoms& atoms, Window w) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  long version = 0;
  if (XGetWindowProperty(d, w, atoms.Aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_ATOM && format == 32 && count == 1) {
    // Xlib hands properties of format 32 over as an array of longs, eight bytes each on 64-bit
    // Linux, so the value is read as unsigned long and not as uint32_t.
    version = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data != nullptr) {
    XFree(data);
  }
  return version;
}

// The window that takes drops under the root point: the deepest one on the way down that
// declares XdndAware (a window manager's frame lies between the root and the client).
Window DropTargetAt(Display* d, const Atoms& atoms, int x, int y, long& version) {
  Window root = DefaultRootWindow(d);
  Window at = root;
  Window found = None;
  // Each round asks which child of `at` holds the point and steps into it. A deeper hit replaces a
  // shallower one, so a declaring client inside an undeclared frame is found. The limit of 16
  // levels bounds the walk, and version stays untouched when nothing is found.
  for (int depth = 0; depth < 16; ++depth) {
    Window child = None;
    int cx = 0;
    int cy = 0;
    if (!XTranslateCoordinates(d, root, at, x, y, &cx, &cy, &child) || child == None) {
      break;
    }
    at = child;
    if (long v = AwareVersion(d, atoms, at); v > 0) {
      found = at;
      version = v;
    }
  }
  return found;
}

void SendClientMessage(Display* d, Window to, Atom type, const std::array<long, 5>& data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = d;
  event.xclient.window = to;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  std::copy(data.begin(), data.end(), event.xclient.data.l);
  XSendEvent(d, to, False, NoEventMask, &event);
  XFlush(d);
}

// A server timestamp: the time of a property change on our own window.
Time ServerTime(Display* d, Window w) {
  // Appending zero bytes leaves the name as it is but still makes the server send a
  // PropertyNotify. The window must already have PropertyChangeMask selected, or the wait below
  // would never end.
  XChangeProperty(d, w, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event{};
  XWindowEvent(d, w, PropertyChangeMask, &event);
  return event.xproperty.time;
}

// Answers a request for the selection with the URI list (or TARGETS), as an owner must.
void AnswerRequest(Display* d, const Atoms& atoms, const XSelectionRequestEvent& request,
                   const std::string& uris) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = d;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  // None tells the requestor that it was refused; only the two branches below that store data
  // replace it.
  reply.xselection.property = None;
  // Old clients may leave the property unset; the convention is then to store the data under the
  // target's own name.
  Atom property = request.property != None ? request.property : request.target;
  if (request.selection == atoms.Selection && request.target == atoms.UriList) {
    XChangeProperty(d, request.requestor, property, atoms.UriList, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(uris.data()),
                    static_cast<int>(uris.size()));
    reply.xselection.property = property;
  } else if (request.selection == atoms.Selection && request.target == atoms.Targets) {
    Atom offered[] = {atoms.Targets, atoms.UriList};
    XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(offered), 2);
    reply.xselection.property = property;
  }
  XSendEvent(d, request.requestor, False, NoEventMask, &reply);
  XFlush(d);
}

// Handles events until `done` says the awaited one came; false at the deadline.
bool Await(Display* d, Clock::time_point deadline, const std::function<bool(XEvent&)>& done) {
  while (true) {
    // The queue is drained before the clock is looked at, so an event that has already arrived
    // counts even past the deadline.
    while (XPending(d) > 0) {
      XEvent event{};
      XNextEvent(d, &event);
      if (done(event)) {
        return true;
      }
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return false;
    }
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    // Sleeps at most 50 ms at a time, then checks the queue and the deadline again.
    poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
  }
}

}  // namespace

std::string FileUriList(const std::vector<std::string>& paths) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string list;
  for (const std::string& path : paths) {
    list += "file://";
    // Unsigned, so that the shift below yields an index from 0 to 15: byte 0xC3 becomes %C3, while
    // a negative char would index before the table.
    for (unsigned char c : path) {
      bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
      if (plain) {
        list += static_cast<char>(c);
      } else {
        list += '%';
        list += kHex[c >> 4];
        list += kHex[c & 15];
      }
    }
    list += "\r\n";
  }
  return list;
}

XdndDropOutcome XdndDrop(const std::string& display, int x, int y,
                         const std::vector<std::string>& paths, std::chrono::milliseconds limit) {
  // Both waits below share this one deadline: if the status takes 3 of 5 seconds, 2 are left for
  // the rest.
  const auto deadline = Clock::now() + limit;
  // Closes the connection on each return path, which also makes the server destroy the source
  // window and give up its selection.
  std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(display.c_str()),
                                                         XCloseDisplay);
  Display* d = connection.get();
  if (d == nullptr) {
    return {false, "cannot open display " + display};
  }
  Atoms atoms(d);
  long version = 0;
  Window target = DropTargetAt(d, atoms, x, y, version);
  if (target == None) {
    return {false, "no window takes drops at " + std::to_string(x) + "," + std::to_string(y)};
  }
  // The lower of the two versions is spoken: a target declaring 3 gets 3, a newer one gets 5.
  version = std::min(version, kOurVersion);
  Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(d, source, PropertyChangeMask);
  Time time = ServerTime(d, source);
  XSetSelectionOwner(d, atoms.Selection, source, time);
  // XSetSelectionOwner reports no failure, so asking for the owner is how a refused claim is
  // noticed.
  if (XGetSelectionOwner(d, atoms.Selection) != source) {
    return {false, "cannot own the XdndSelection"};
  }
  const auto src = static_cast<long>(source);
  const std::string uris = FileUriList(paths);

  // The version fills the top byte (5 gives 0x05000000). Bit 0 stays clear, which says that the
  // message itself lists all the types on offer.
  SendClientMessage(d, target, atoms.Enter,
                    {src, version << 24, static_cast<long>(atoms.UriList), 0, 0});
  // The root point is packed into one field, x high and y low: 300,200 gives 0x012C00C8. The mask
  // keeps a negative y from overwriting x.
  SendClientMessage(d, target, atoms.Position,
                    {src, 0, (static_cast<long>(x) << 16) | (y & 0xFFFF), static_cast<long>(time),
                     static_cast<long>(atoms.ActionCopy)});
  bool accepted = false;
  bool requested = false;
  // Replies name the target window in their first field; one that names another window is passed
  // over.
  auto isFromTarget = [&](const XEvent& e, Atom type) {
    return e.type == ClientMessage && e.xclient.message_type == type &&
           static_cast<Window>(e.xclient.data.l[0]) == target;
  };
  // A target may read the data as soon as the drag enters (Wine does, before it answers).
  if (!Await(d, deadline, [&](XEvent& e) {
        if (e.type == SelectionRequest) {
          AnswerRequest(d, atoms, e.xselectionrequest, uris);
          requested = requested || e.xselectionrequest.target == atoms.UriList;
        } else if (isFromTarget(e, atoms.Answer)) {
          accepted = (e.xclient.data.l[1] & 1) != 0;
          return true;
        }
        return false;
      })) {
    SendClientMessage(d, target, atoms.Leave, {src, 0, 0, 0, 0});
    return {false, "no XdndStatus from the window"};
  }
  if (!accepted) {
    SendClientMessage(d, target, atoms.Leave, {src, 0, 0, 0, 0});
    return {false, "the window refused the drop"};
  }

  SendClientMessage(d, target, atoms.Drop, {src, 0, static_cast<long>(time), 0, 0});
  bool finished = false;
  bool finishedAccepted = false;
  // The return value is not needed, because `finished` says the same and the checks below go by
  // it. Requests answered before the status still count in `requested`.
  Await(d, deadline, [&](XEvent& e) {
    if (e.type == SelectionRequest) {
      AnswerRequest(d, atoms, e.xselectionrequest, uris);
      requested = requested || e.xselectionrequest.target == atoms.UriList;
    } else if (isFromTarget(e, atoms.Finished)) {
      finished = true;
      // The accepted bit exists only from version 5 on; below it a finished message counts as
      // success.
      finishedAccepted = version < 5 || (e.xclient.data.l[1] & 1) != 0;
    }
    return finished;
  });
  XDestroyWindow(d, source);
  XFlush(d);
  if (!requested) {
    return {false, "the window never asked for the URI list"};
  }
  if (!finished) {
    return {false, "no XdndFinished from the window"};
  }
  if (!finishedAccepted) {
    return {false, "the window finished without taking the drop"};
  }
  return {true, ""};
}

}  // namespace test_support
