/*
 * Checks how the music folder is found, first in the text of a user-dirs file and then through the
 * environment. The first tests hand UserDirFromFile a text, a key and a home path, and touch
 * neither disk nor environment. The fixture then points HOME at a fresh temporary folder, writes
 * real files there and asks XdgUserFolders. Environment variables belong to the whole process, so
 * the fixture saves them before changing them and puts them back afterwards.
 */
#include "platform/backend/xdg/UserDirsFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/backend/xdg/XdgUserFolders.h"

namespace platform::xdg {
namespace {

// An empty Music means that the text names no usable folder, which is a different result from an
// empty path.
struct Case {
  const char* Name;
  std::string File;
  std::optional<std::string> Music;
};

TEST(UserDirsFileTest, TheMusicFolderAsTheFileNamesIt) {
  const std::string h = "/home/ana";
  const Case cases[] = {
      {"home relative", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", h + "/Music"},
      {"absolute", "XDG_MUSIC_DIR=\"/srv/sound\"\n", "/srv/sound"},
      {"among others, with comments",
       "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "  XDG_MUSIC_DIR = \"$HOME/Musik\"  # mine\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
       h + "/Musik"},
      {"escapes", "XDG_MUSIC_DIR=\"$HOME/My \\\"Tunes\\\" \\\\ \\$x\"\n",
       h + "/My \"Tunes\" \\ $x"},
      {"UTF-8 and no newline at the end", "XDG_MUSIC_DIR=\"$HOME/Música\"", h + "/Música"},
      {"carriage returns", "XDG_MUSIC_DIR=\"$HOME/Music\"\r\n", h + "/Music"},
      {"the last line counts", "XDG_MUSIC_DIR=\"$HOME/A\"\nXDG_MUSIC_DIR=\"$HOME/B\"\n", h + "/B"},
      {"an unusable later line does not undo a good one",
       "XDG_MUSIC_DIR=\"$HOME/A\"\nXDG_MUSIC_DIR=\"relative\"\n", h + "/A"},
      {"the home folder itself means none", "XDG_MUSIC_DIR=\"$HOME/\"\n", std::nullopt},
      {"home alone means none", "XDG_MUSIC_DIR=\"$HOME\"\n", std::nullopt},
      {"home spelled out means none", "XDG_MUSIC_DIR=\"/home/ana//\"\n", std::nullopt},
      {"a relative path", "XDG_MUSIC_DIR=\"Music\"\n", std::nullopt},
      {"another variable", "XDG_MUSIC_DIR=\"$HOMEDIR/Music\"\n", std::nullopt},
      {"empty", "XDG_MUSIC_DIR=\"\"\n", std::nullopt},
      {"unquoted", "XDG_MUSIC_DIR=$HOME/Music\n", std::nullopt},
      {"no closing quote", "XDG_MUSIC_DIR=\"$HOME/Music\n", std::nullopt},
      {"text after the value", "XDG_MUSIC_DIR=\"$HOME/Music\" rm -rf\n", std::nullopt},
      {"a commented line", "#XDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt},
      {"a longer key", "XDG_MUSIC_DIRS=\"$HOME/Music\"\n", std::nullopt},
      {"a NUL in the value", std::string("XDG_MUSIC_DIR=\"$HOME/M\0x\"\n", 26), std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UserDirFromFile(c.File, "XDG_MUSIC_DIR", h), c.Music) << c.Name;
  }
}

// With no home a $HOME path cannot be resolved, while an absolute one still can. A home of "/"
// must not double the slash: "/" and "/m" give "/m".
TEST(UserDirsFileTest, AHomePathNeedsAHome) {
  EXPECT_EQ(UserDirFromFile("XDG_MUSIC_DIR=\"$HOME/Music\"\n", "XDG_MUSIC_DIR", ""), std::nullopt);
  EXPECT_EQ(UserDirFromFile("XDG_MUSIC_DIR=\"/m\"\n", "XDG_MUSIC_DIR", ""), "/m");
  EXPECT_EQ(UserDirFromFile("XDG_MUSIC_DIR=\"$HOME/m\"\n", "XDG_MUSIC_DIR", "/"), "/m");
}

// The folders from the environment: the file where XDG_CONFIG_HOME or HOME puts it, and ~/Music
// where it names none.
class XdgUserFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "orlenvo_xdg_XXXXXX";
    // mkdtemp replaces the X's in place, so the real name is in pattern only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home = pattern;
    std::filesystem::create_directories(home + "/.config");
    std::filesystem::create_directories(home + "/elsewhere");
    // Both values are saved before the first change; saved later, they would be the test's own.
    Save("HOME", savedHome);
    Save("XDG_CONFIG_HOME", savedConfig);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    Restore("HOME", savedHome);
    Restore("XDG_CONFIG_HOME", savedConfig);
    // With an error_code, a failed removal is reported there instead of thrown out of the
    // teardown.
    std::error_code error;
    std::filesystem::remove_all(home, error);
  }
  static void Save(const char* name, std::optional<std::string>& into) {
    // A variable that is not set leaves the optional empty, and Restore then unsets it again. The
    // value is copied because a later setenv may invalidate getenv's pointer.
    if (const char* value = getenv(name)) {
      into = value;
    }
  }
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  static void Write(const std::string& path, const std::string& text) {
    // The temporary stream replaces the file's old content and is closed at the end of the
    // statement, so the text is written before the folder is asked for.
    std::ofstream(path) << text;
  }

  std::string home;
  std::optional<std::string> savedHome;
  std::optional<std::string> savedConfig;
  // One object serves a whole test while the environment and files change, so the expectations
  // hold only if each call looks them up anew.
  XdgUserFolders folders;
};

TEST_F(XdgUserFoldersTest, TheFileUnderHomeOrConfigHomeElseMusicInHome) {
  EXPECT_EQ(folders.MusicFolder(), home + "/Music");  // no file at all

  Write(home + "/.config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Klang\"\n");
  EXPECT_EQ(folders.MusicFolder(), home + "/Klang");

  Write(home + "/elsewhere/user-dirs.dirs", "XDG_MUSIC_DIR=\"/srv/music\"\n");
  setenv("XDG_CONFIG_HOME", (home + "/elsewhere").c_str(), 1);
  EXPECT_EQ(folders.MusicFolder(), "/srv/music");

  setenv("XDG_CONFIG_HOME", "elsewhere", 1);  // a relative one is ignored
  // The lookup is back at ~/.config, whose file still names Klang.
  EXPECT_EQ(folders.MusicFolder(), home + "/Klang");

  Write(home + "/.config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME\"\n");  // switched off
  EXPECT_EQ(folders.MusicFolder(), home + "/Music");
}

// The account's home differs between machines, so only the shape of the path is checked: absolute
// and ending in /Music.
TEST_F(XdgUserFoldersTest, WithoutHomeInTheEnvironmentThePasswordDatabaseHasIt) {
  unsetenv("HOME");
  std::optional<std::string> music = folders.MusicFolder();
  ASSERT_TRUE(music.has_value());
  EXPECT_TRUE(music->ends_with("/Music")) << *music;
  EXPECT_EQ(music->front(), '/');
}

}  // namespace
}  // namespace platform::xdg
