// SDL's input and window events, turned into the messages of the windows they are for.
#include <SDL.h>

#include "platform/backend/sdl/SdlWindowSystem.h"
#include "platform/services/DroppedFiles.h"
#include "platform/services/Messages.h"
#include "platform/services/ScaledImage.h"

namespace platform::sdl {

namespace {

// The caller passes the buttons, but Shift and Ctrl come from SDL's current modifier state,
// because mouse events carry no modifiers of their own.
uintptr_t MouseFlags(Uint32 buttons) {
  uintptr_t flags = 0;
  if ((buttons & SDL_BUTTON_LMASK) != 0) {
    flags |= MK_LBUTTON;
  }
  if ((buttons & SDL_BUTTON_RMASK) != 0) {
    flags |= MK_RBUTTON;
  }
  if ((buttons & SDL_BUTTON_MMASK) != 0) {
    flags |= MK_MBUTTON;
  }
  SDL_Keymod mod = SDL_GetModState();
  if ((mod & KMOD_SHIFT) != 0) {
    flags |= MK_SHIFT;
  }
  if ((mod & KMOD_CTRL) != 0) {
    flags |= MK_CONTROL;
  }
  return flags;
}

// Unlike MouseFlags, this reads the modifiers stored in the event, so they are those that held
// when the key moved, however late the event is routed.
intptr_t KeyFlags(const SDL_KeyboardEvent& key) {
  intptr_t flags = 0;
  if ((key.keysym.mod & KMOD_SHIFT) != 0) {
    flags |= kKeyShift;
  }
  if ((key.keysym.mod & KMOD_CTRL) != 0) {
    flags |= kKeyControl;
  }
  if ((key.keysym.mod & KMOD_ALT) != 0) {
    flags |= kKeyAlt;
  }
  if (key.repeat != 0) {
    flags |= kKeyRepeat;
  }
  return flags;
}

// SDL's key codes of letters, digits, space, Return and Escape are already their characters.
uintptr_t KeyCode(SDL_Keycode sym) {
  // Keypad Enter has its own SDL code and is folded into kKeyReturn, so targets need not tell the
  // two keys apart.
  return sym == SDLK_KP_ENTER ? kKeyReturn : static_cast<uintptr_t>(sym);
}

}  // namespace

// A drop may come without a window, with id 0; the window with the keyboard focus then takes it.
// The result is null when there is no focus either, so callers must check it.
SdlWindowSystem::Window* SdlWindowSystem::DropTarget(Uint32 sdlId) {
  if (sdlId == 0) {
    SDL_Window* focus = SDL_GetKeyboardFocus();
    if (focus == nullptr) {
      return nullptr;
    }
    sdlId = SDL_GetWindowID(focus);
  }
  return FindSdl(sdlId, nullptr);
}

// True means the event's type is dealt with here, even when its window is unknown and nothing was
// posted. False is left for the types the switch does not list.
bool SdlWindowSystem::Route(EventLoop& loop, const SDL_Event& event) {
  NativeWindowId id = 0;
  switch (event.type) {
    case SDL_MOUSEMOTION: {
      Window* w = FindSdl(event.motion.windowID, &id);
      if (w != nullptr) {
        loop.Post(w->Target,
                  Message{WM_MOUSEMOVE, MouseFlags(event.motion.state),
                          MakePointParam(UnscaledCoordinate(event.motion.x, pointScale_),
                                         UnscaledCoordinate(event.motion.y, pointScale_))});
      }
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      Window* w = FindSdl(event.button.windowID, &id);
      if (w == nullptr) {
        return true;
      }
      bool down = event.type == SDL_MOUSEBUTTONDOWN;
      uint32_t base = WM_LBUTTONDOWN;
      Uint32 mask = SDL_BUTTON_LMASK;
      if (event.button.button == SDL_BUTTON_RIGHT) {
        base = WM_RBUTTONDOWN;
        mask = SDL_BUTTON_RMASK;
      } else if (event.button.button == SDL_BUTTON_MIDDLE) {
        base = WM_MBUTTONDOWN;
        mask = SDL_BUTTON_MMASK;
      } else if (event.button.button != SDL_BUTTON_LEFT) {
        // Buttons other than left, right and middle are consumed without a message.
        return true;
      }
      Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
      // SDL's button state is that of the last pump and may be ahead of this event. If a quick
      // press and release were pumped together, the state already shows the button up while the
      // press is being routed, so the event's own button is forced in or out.
      buttons = down ? (buttons | mask) : (buttons & ~mask);
      // This counts on each button's down, up and double-click messages being numbered in a row:
      // base, base + 1, base + 2.
      uint32_t msg = base + 1;
      if (down) {
        // Every second press of a run of quick presses at one place is a double click.
        bool twice = event.button.clicks >= 2 && event.button.clicks % 2 == 0 && pressed_ == id;
        // Clicks counted 1, 2, 3, 4 in one window give down, double, down, double. If the press
        // before went to another window, pressed_ differs and even a count of 2 is a plain press.
        msg = twice ? base + 2 : base;
        pressed_ = id;
      }
      loop.Post(w->Target,
                Message{msg, MouseFlags(buttons),
                        MakePointParam(UnscaledCoordinate(event.button.x, pointScale_),
                                       UnscaledCoordinate(event.button.y, pointScale_))});
      return true;
    }
    case SDL_WINDOWEVENT: {
      Window* w = FindSdl(event.window.windowID, &id);
      if (w == nullptr) {
        return true;
      }
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          loop.Post(w->Target, Message{WM_CLOSE, 0, 0});
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          loop.Post(w->Target, Message{WM_SIZE, SIZE_MINIMIZED, 0});
          break;
        case SDL_WINDOWEVENT_RESTORED:
          loop.Post(w->Target, Message{WM_SIZE, SIZE_RESTORED, 0});
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          Refresh(*w);
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // A frame the decoration library draws on Wayland (anew as the window is shown,
          // gains or loses the focus) shows with the window's next picture.
          if (w->Canvas != nullptr) {
            Refresh(*w);
          }
          break;
        case SDL_WINDOWEVENT_ENTER:
          // SDL has one cursor for all windows, so the window's own is set as the pointer enters
          // it. Without a system cursor for it, the one showing stays.
          if (SDL_Cursor* c = SystemCursor(w->Cursor)) {
            SDL_SetCursor(c);
          }
          break;
        case SDL_WINDOWEVENT_LEAVE:
          loop.Post(w->Target, Message{WM_MOUSELEAVE, 0, 0});
          break;
        default:
          break;
      }
      return true;
    }
    case SDL_KEYDOWN: {
      Window* w = FindSdl(event.key.windowID, &id);
      if (w == nullptr) {
        return true;
      }
      SDL_Keycode sym = event.key.keysym.sym;
      loop.Post(w->Target, Message{WM_KEYDOWN, KeyCode(sym), KeyFlags(event.key)});
      // SDL sends no text input for Return or Escape, so their WM_CHAR is made here, after the
      // WM_KEYDOWN. Ordinary characters get theirs from SDL_TEXTINPUT below.
      if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) {
        loop.Post(w->Target, Message{WM_CHAR, '\r', 0});
      } else if (sym == SDLK_ESCAPE) {
        loop.Post(w->Target, Message{WM_CHAR, 27, 0});
      } else if ((event.key.keysym.mod & KMOD_ALT) != 0 && sym > ' ' && sym < 127) {
        // Alt+F gives WM_KEYDOWN and then WM_SYSCHAR with 'f': the key code is the unshifted one,
        // so Shift does not change it. Space and codes from 127 up are left out.
        loop.Post(w->Target, Message{WM_SYSCHAR, static_cast<uintptr_t>(sym), 0});
      }
      return true;
    }
    case SDL_KEYUP: {
      if (Window* w = FindSdl(event.key.windowID, &id)) {
        loop.Post(w->Target, Message{WM_KEYUP, KeyCode(event.key.keysym.sym), KeyFlags(event.key)});
      }
      return true;
    }
    // One drop comes as a begin, its files one by one, and a complete.
    case SDL_DROPBEGIN:
      // Paths left from a drop that never completed must not join this one.
      droppedPaths_.clear();
      return true;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
      if (event.drop.file != nullptr) {
        if (event.type == SDL_DROPFILE) {
          droppedPaths_.emplace_back(event.drop.file);
        }
        // SDL hands the string over to the receiver, so it is freed here for dropped text too,
        // although only file paths are kept.
        SDL_free(event.drop.file);
      }
      return true;
    case SDL_DROPCOMPLETE: {
      std::vector<std::string> paths = std::move(droppedPaths_);
      // A moved-from vector has no promised content, so it is emptied explicitly before the next
      // drop.
      droppedPaths_.clear();
      Window* w = DropTarget(event.drop.windowID);
      if (w != nullptr && !paths.empty()) {
        // All files of a drop travel in one message, which carries what KeepDroppedFiles returns.
        // A drop of text alone leaves no paths and posts nothing.
        loop.Post(w->Target, Message{WM_DROPFILES, KeepDroppedFiles(std::move(paths)), 0});
      }
      return true;
    }
    case SDL_TEXTINPUT: {
      Window* w = FindSdl(event.text.windowID, &id);
      if (w == nullptr) {
        return true;
      }
      for (const char* c = event.text.text; *c != '\0'; ++c) {
        // Where char is signed, a byte such as 0xC3 would be negative and pass the test below; the
        // cast keeps it at 195. The text is UTF-8, so bytes from 128 up are parts of longer
        // characters: "aé" posts only 'a'.
        auto ch = static_cast<unsigned char>(*c);
        if (ch < 128) {
          loop.Post(w->Target, Message{WM_CHAR, ch, 0});
        }
      }
      return true;
    }
    case SDL_QUIT:
      // A quit belongs to no window, so it goes to the application's target; while that is 0 the
      // event is consumed silently.
      if (ApplicationTarget() != 0) {
        loop.Post(ApplicationTarget(), Message{WM_QUIT, 0, 0});
      }
      return true;
    default:
      return false;
  }
}

}  // namespace platform::sdl
