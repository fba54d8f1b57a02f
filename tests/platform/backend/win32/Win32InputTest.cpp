#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32LoopDriver.h"
#include "platform/backend/win32/Win32WindowSystem.h"
#include "platform/services/DroppedFiles.h"
#include "platform/services/EventLoop.h"
#include "platform/services/Messages.h"
#include "tests/platform/backend/win32/UnixTools.h"

// Dropped files and keys as a window of the Windows backend hears them under Wine, and as they
// reach the loop.

namespace platform::win32 {
namespace {

class Win32InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver = std::make_unique<Win32LoopDriver>();
    loop = std::make_unique<EventLoop>(*driver);
    windows = std::make_unique<Win32WindowSystem>(*loop);
    target = loop->AddTarget([this](const Message& m) { received.push_back(m); });
    window = MakeWindow(100, 100);
    hwnd = static_cast<HWND>(windows->NativeHandle(window));
    ASSERT_NE(hwnd, nullptr);
  }
  void TearDown() override {
    BYTE keys[256] = {};
    SetKeyboardState(keys);
    windows.reset();
    loop.reset();
    driver.reset();
  }

  NativeWindowId MakeWindow(int left, int top) {
    WindowParams params;
    params.Left = left;
    params.Top = top;
    params.Width = 60;
    params.Height = 40;
    params.Title = "input";
    params.Target = target;
    return windows->CreateWindow(params);
  }

  // What the loop delivers from here on, once the thread's queue has been pumped.
  std::vector<Message> Take(uint32_t msg) {
    loop->ProcessPending();
    std::vector<Message> taken;
    for (const Message& m : received) {
      if (m.Msg == msg) {
        taken.push_back(m);
      }
    }
    received.clear();
    return taken;
  }

  // Runs `work` on a helper thread (it may only run tools and sleep) while the loop dispatches
  // here; returns once it has finished.
  void WhileLooping(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    const TimerId tick = loop->AddTimer(10, [] {});
    std::thread helper([&] {
      work();
      done = true;
      driver->Wake();
    });
    loop->RunUntil([&] { return done.load(); });
    helper.join();
    loop->RemoveTimer(tick);
  }

  // Shows the window with the X server's keyboard focus on it, where typed keys go.
  void ShowFocused() {
    windows->Show(window);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    bool focused = false;
    WhileLooping([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!focused && std::chrono::steady_clock::now() < deadline) {
        focused = win32test::RunShell("xdotool getwindowfocus getwindowname") == "input\n";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
    ASSERT_TRUE(focused);
  }

  // The thread's keyboard as the system will report it for the next messages.
  static void HoldModifiers(intptr_t flags) {
    BYTE keys[256] = {};
    const auto hold = [&keys](int key) { keys[key] = 0x80; };
    if ((flags & kKeyShift) != 0) {
      hold(VK_SHIFT);
      hold(VK_LSHIFT);
    }
    if ((flags & kKeyControl) != 0) {
      hold(VK_CONTROL);
      hold(VK_LCONTROL);
    }
    if ((flags & kKeyAlt) != 0) {
      hold(VK_MENU);
      hold(VK_LMENU);
    }
    ASSERT_NE(SetKeyboardState(keys), 0);
  }

  std::unique_ptr<Win32LoopDriver> driver;
  std::unique_ptr<EventLoop> loop;
  std::unique_ptr<Win32WindowSystem> windows;
  TargetId target = 0;
  NativeWindowId window = 0;
  HWND hwnd = nullptr;
  std::vector<Message> received;
};

// A drop as the shell hands it over: a DROPFILES header and the paths after it, each ended by
// a zero and the list by one more, in a movable global block that the receiver frees.
HGLOBAL MakeDrop(const std::vector<std::wstring>& paths, bool wide) {
  std::vector<char> list;
  for (const std::wstring& path : paths) {
    if (wide) {
      const auto* bytes = reinterpret_cast<const char*>(path.c_str());
      list.insert(list.end(), bytes, bytes + (path.size() + 1) * sizeof(wchar_t));
    } else {
      for (wchar_t c : path) {
        list.push_back(static_cast<char>(c));
      }
      list.push_back('\0');
    }
  }
  list.insert(list.end(), wide ? sizeof(wchar_t) : 1, '\0');
  HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size());
  auto* header = static_cast<DROPFILES*>(GlobalLock(block));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = wide ? TRUE : FALSE;
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(), list.size());
  GlobalUnlock(block);
  return block;
}

TEST_F(Win32InputTest, DroppedFilesReachTheLoopAsOneTicket) {
  struct Case {
    const char* Name;
    std::vector<std::wstring> Paths;
    bool Wide;
    std::vector<std::string> Expected;
  };
  const Case cases[] = {
      {"one file", {L"C:\\music\\take.wav"}, true, {"C:\\music\\take.wav"}},
      {"several, in their order",
       {L"Z:\\tmp\\b.flac", L"Z:\\tmp\\a.mp3", L"D:\\x"},
       true,
       {"Z:\\tmp\\b.flac", "Z:\\tmp\\a.mp3", "D:\\x"}},
      {"any script",
       {L"C:\\\u00e9t\u00e9\\\u65e5\u672c \u0437\u0432\u0443\u043a.wav"},
       true,
       {"C:\\\xc3\xa9t\xc3\xa9\\\xe6\x97\xa5\xe6\x9c\xac \xd0\xb7\xd0\xb2\xd1\x83\xd0\xba.wav"}},
      {"from a program of eight-bit names", {L"C:\\old\\name.wav"}, false, {"C:\\old\\name.wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SendMessageW(hwnd, sys::WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(c.Paths, c.Wide)), 0);
    const std::vector<Message> drops = Take(platform::WM_DROPFILES);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(TakeDroppedFiles(drops[0].WParam), c.Expected);
    EXPECT_TRUE(TakeDroppedFiles(drops[0].WParam).empty()) << "taken once";
  }
}

// Any program can post WM_DROPFILES with any handle: only a drop block of ours whose list ends
// inside it is read.
TEST_F(Win32InputTest, AHandleThatIsNoDropOfOursPostsNothing) {
  HGLOBAL freed = MakeDrop({L"C:\\gone.wav"}, true);
  GlobalFree(freed);
  HGLOBAL empty = MakeDrop({}, true);
  HGLOBAL small = GlobalAlloc(GHND, sizeof(DROPFILES) - 4);
  HGLOBAL outside = MakeDrop({L"C:\\a.wav"}, true);
  static_cast<DROPFILES*>(GlobalLock(outside))->pFiles = 1 << 20;
  GlobalUnlock(outside);
  // A list whose names run to the block's end without the zeros that end it.
  HGLOBAL unended = MakeDrop({L"C:\\a.wav"}, true);
  {
    const SIZE_T size = GlobalSize(unended);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(unended));
    std::memset(bytes + sizeof(DROPFILES), 'x', size - sizeof(DROPFILES));
    GlobalUnlock(unended);
  }
  const struct {
    const char* Name;
    HGLOBAL Handle;
  } cases[] = {{"null", nullptr},
               {"freed", freed},
               {"no file listed", empty},
               {"too small for a header", small},
               {"list beyond the block", outside},
               {"list without its end", unended}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SendMessageW(hwnd, sys::WM_DROPFILES, reinterpret_cast<WPARAM>(c.Handle), 0);
    EXPECT_TRUE(Take(platform::WM_DROPFILES).empty());
  }
  for (HGLOBAL block : {empty, small, outside, unended}) {
    GlobalFree(block);
  }
}

TEST_F(Win32InputTest, KeysArriveAsTheirCharactersWithTheirFlags) {
  struct Case {
    const char* Name;
    UINT Msg;
    WPARAM VirtualKey;
    LPARAM Bits;
    intptr_t Held;
    uintptr_t Key;
    intptr_t Flags;
  };
  constexpr LPARAM kRepeat = LPARAM{1} << 30;
  constexpr LPARAM kAltContext = LPARAM{1} << 29;
  const Case cases[] = {
      {"a letter, lower-case", sys::WM_KEYDOWN, 'A', 1, 0, 'a', 0},
      {"Ctrl+S", sys::WM_KEYDOWN, 'S', 1, kKeyControl, 's', kKeyControl},
      {"Shift+1 as the digit", sys::WM_KEYDOWN, '1', 1, kKeyShift, '1', kKeyShift},
      {"all three", sys::WM_KEYDOWN, 'R', 1, kKeyShift | kKeyControl | kKeyAlt, 'r',
       kKeyShift | kKeyControl | kKeyAlt},
      {"a held key repeats", sys::WM_KEYDOWN, 'P', kRepeat | 1, 0, 'p', kKeyRepeat},
      {"Return", sys::WM_KEYDOWN, VK_RETURN, 1, 0, kKeyReturn, 0},
      {"Return on the keypad", sys::WM_KEYDOWN, VK_RETURN, (LPARAM{1} << 24) | 1, 0, kKeyReturn, 0},
      {"Escape", sys::WM_KEYDOWN, VK_ESCAPE, 1, 0, kKeyEscape, 0},
      {"space", sys::WM_KEYDOWN, VK_SPACE, 1, 0, kKeySpace, 0},
      {"a keypad digit", sys::WM_KEYDOWN, VK_NUMPAD7, 1, 0, '7', 0},
      {"Alt+M as the system sends it", WM_SYSKEYDOWN, 'M', kAltContext | 1, 0, 'm', kKeyAlt},
      {"Alt+S held", WM_SYSKEYDOWN, 'S', kAltContext | kRepeat | 1, kKeyAlt, 's',
       kKeyAlt | kKeyRepeat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HoldModifiers(c.Held);
    SendMessageW(hwnd, c.Msg, c.VirtualKey, c.Bits);
    const std::vector<Message> downs = Take(platform::WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].WParam, c.Key);
    EXPECT_EQ(downs[0].LParam, c.Flags);
    SendMessageW(hwnd, c.Msg == WM_SYSKEYDOWN ? WM_SYSKEYUP : sys::WM_KEYUP, c.VirtualKey,
                 c.Bits | (LPARAM{1} << 31));
    const std::vector<Message> ups = Take(platform::WM_KEYUP);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].WParam, c.Key);
    EXPECT_EQ(ups[0].LParam, c.Held);
  }
}

// F4 is 's' by its code, the arrows '%' to '(': keys without a character must read as none.
TEST_F(Win32InputTest, KeysWithoutACharacterReadAsNoCharacter) {
  for (WPARAM key : {WPARAM{VK_F4}, WPARAM{VK_LEFT}, WPARAM{VK_DELETE}, WPARAM{VK_F1},
                     WPARAM{VK_TAB}, WPARAM{VK_BACK}, WPARAM{VK_SHIFT}}) {
    SCOPED_TRACE(key);
    SendMessageW(hwnd, sys::WM_KEYDOWN, key, 1);
    const std::vector<Message> downs = Take(platform::WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_GT(downs[0].WParam, uintptr_t{0xFFFF});
  }
}

TEST_F(Win32InputTest, AltF4StaysTheSystemsAndClosesTheWindow) {
  HoldModifiers(kKeyAlt);
  SendMessageW(hwnd, WM_SYSKEYDOWN, VK_F4, (LPARAM{1} << 29) | 1);
  loop->ProcessPending();
  bool keyed = false;
  bool closed = false;
  for (const Message& m : received) {
    keyed = keyed || m.Msg == platform::WM_KEYDOWN;
    closed = closed || m.Msg == platform::WM_CLOSE;
  }
  EXPECT_FALSE(keyed);
  EXPECT_TRUE(closed);
}

// One WM_KEYUP for each key that went down here: none for a key pressed elsewhere, and one for
// every key still held when the window loses the focus.
TEST_F(Win32InputTest, EveryKeyDownEndsInOneKeyUp) {
  SendMessageW(hwnd, sys::WM_KEYUP, 'Q', 1 | (LPARAM{3} << 30));
  EXPECT_TRUE(Take(platform::WM_KEYUP).empty()) << "a key pressed in another window";

  const NativeWindowId other = MakeWindow(300, 100);
  HWND otherHwnd = static_cast<HWND>(windows->NativeHandle(other));
  windows->Show(window);
  windows->Show(other);
  SetForegroundWindow(hwnd);
  SetFocus(hwnd);
  ASSERT_EQ(GetFocus(), hwnd);
  SendMessageW(hwnd, sys::WM_KEYDOWN, VK_SPACE, 1);
  SendMessageW(hwnd, sys::WM_KEYDOWN, 'R', 1);
  SendMessageW(hwnd, sys::WM_KEYDOWN, 'R', 1 | (LPARAM{1} << 30));
  EXPECT_EQ(Take(platform::WM_KEYDOWN).size(), 3u);
  SendMessageW(hwnd, sys::WM_KEYUP, VK_SPACE, 1 | (LPARAM{3} << 30));
  ASSERT_EQ(Take(platform::WM_KEYUP).size(), 1u);

  SetFocus(otherHwnd);
  ASSERT_EQ(GetFocus(), otherHwnd);
  const std::vector<Message> ups = Take(platform::WM_KEYUP);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].WParam, uintptr_t{'r'});
  // The key's own release, when it comes, has nothing left to end.
  SendMessageW(hwnd, sys::WM_KEYUP, 'R', 1 | (LPARAM{3} << 30));
  EXPECT_TRUE(Take(platform::WM_KEYUP).empty());
  windows->DestroyWindow(other);
}

// Keys typed on the X server's keyboard, through Wine's keyboard driver, as the user types them.
TEST_F(Win32InputTest, TypedKeysArriveWithTheirModifiers) {
  ASSERT_NO_FATAL_FAILURE(ShowFocused());
  received.clear();
  bool ok = false;
  WhileLooping([&] { ok = win32test::Xdotool("key --delay 50 ctrl+s Return shift+1"); });
  ASSERT_TRUE(ok);
  WhileLooping([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
  // The modifiers' own keys come too, as keys without a character; the characters' releases
  // carry whatever is still held then, which the tool's order decides.
  std::vector<std::string> seen;
  for (const Message& m : received) {
    if ((m.Msg == platform::WM_KEYDOWN || m.Msg == platform::WM_KEYUP) && m.WParam < 0x80) {
      seen.push_back((m.Msg == platform::WM_KEYDOWN ? "down " : "up ") + std::to_string(m.WParam) +
                     (m.Msg == platform::WM_KEYDOWN ? " " + std::to_string(m.LParam) : ""));
    }
  }
  const std::vector<std::string> expected{
      "down 115 " + std::to_string(kKeyControl),  // 's'
      "up 115",
      "down 13 0",
      "up 13",
      "down 49 " + std::to_string(kKeyShift),  // '1', not '!'
      "up 49",
  };
  EXPECT_EQ(seen, expected);
}

// A key held on the keyboard repeats through the server's autorepeat and ends in one release;
// Alt+F4 typed closes the window through the system and is no key of the program's.
TEST_F(Win32InputTest, TypedHeldKeyRepeatsAndAltF4Closes) {
  ASSERT_NO_FATAL_FAILURE(ShowFocused());
  received.clear();
  bool ok = false;
  WhileLooping([&] {
    ok = win32test::Xdotool("keydown d sleep 1.2 keyup d sleep 0.2 key alt+F4") &&
         (std::this_thread::sleep_for(std::chrono::milliseconds(300)), true);
  });
  ASSERT_TRUE(ok);
  int downs = 0;
  int repeats = 0;
  int ups = 0;
  bool closed = false;
  for (const Message& m : received) {
    if (m.Msg == platform::WM_KEYDOWN && m.WParam == 'd') {
      ++downs;
      repeats += (m.LParam & kKeyRepeat) != 0 ? 1 : 0;
    }
    ups += m.Msg == platform::WM_KEYUP && m.WParam == 'd' ? 1 : 0;
    closed = closed || m.Msg == platform::WM_CLOSE;
    EXPECT_FALSE(m.Msg == platform::WM_KEYDOWN && m.WParam < 0x80 && m.WParam != 'd') << m.WParam;
  }
  EXPECT_GE(downs, 2);
  EXPECT_EQ(repeats, downs - 1);
  EXPECT_EQ(ups, 1);
  EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace platform::win32
