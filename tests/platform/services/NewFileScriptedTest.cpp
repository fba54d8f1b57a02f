// What a new file does when the disk misbehaves in ways a real disk in a test cannot be made
// to: names taken at the last moment, disks without links, failures at each step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless/ScriptedFileSystem.h"
#include "platform/services/NewFile.h"
#include "platform/services/ServicesScope.h"

namespace platform {
namespace {

using headless::ScriptedFileSystem;
using Step = ScriptedFileSystem::Step;

class NewFileScriptedTest : public ::testing::Test {
 protected:
  NewFileScriptedTest() { disk.Put("/music", {FileKind::Folder, {}}); }

  NewFileResult Write() { return WriteNewFile("/music", "take", ".wav", bytes); }

  // The names in the disk, the root and the music folder left out.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& [path, entry] : disk.Entries()) {
      if (path != "/" && path != "/music") {
        names.push_back(path);
      }
    }
    return names;
  }

  bool Holds(const std::string& path, const std::vector<uint8_t>& content) const {
    auto entry = disk.Entries().find(path);
    return entry != disk.Entries().end() && entry->second.Bytes == content;
  }

  ScriptedFileSystem disk;
  ServicesScope services{{.Files = &disk}};
  const std::vector<uint8_t> bytes{'R', 'I', 'F', 'F', 1};
};

// Whatever step fails, nothing but what was there before is left, and the words name the
// folder and the reason.
TEST_F(NewFileScriptedTest, AFailedStepLeavesNoTemporaryAndNamesTheFolder) {
  struct Case {
    Step step;
    std::errc error;
    bool noLinks;
    std::string reason;
  };
  const std::vector<Case> cases{
      {Step::WriteExclusive, std::errc::no_space_on_device, false, "the disk is full"},
      {Step::WriteExclusive, std::errc::read_only_file_system, false, "the disk is read-only"},
      {Step::Rename, std::errc::permission_denied, true, "you have no permission to write there"},
      {Step::Rename, std::errc::io_error, true,
       std::make_error_code(std::errc::io_error).message()},
  };
  for (const Case& c : cases) {
    ScriptedFileSystem fresh;
    fresh.Put("/music", {FileKind::Folder, {}});
    fresh.Put("/music/take.wav", {FileKind::File, {'o', 'l', 'd'}});
    fresh.SetNoLinks(c.noLinks);
    fresh.Fail(c.step, c.error);
    ServicesScope inner{{.Files = &fresh}};
    NewFileResult r = WriteNewFile("/music", "take", ".wav", bytes);
    EXPECT_FALSE(r.Saved) << c.reason;
    EXPECT_EQ(r.Error, "Cannot write in the folder \"/music\": " + c.reason + ".");
    ASSERT_EQ(fresh.Entries().size(), 3u) << c.reason << ": " << fresh.Calls().back();
    EXPECT_EQ(fresh.Entries().at("/music/take.wav").Bytes, (std::vector<uint8_t>{'o', 'l', 'd'}));
  }
}

// A temporary name someone else took a moment before is theirs: another is used, theirs stays.
TEST_F(NewFileScriptedTest, ATemporaryNameTakenMeanwhileIsLeftAloneAndAnotherIsUsed) {
  disk.Fail(Step::WriteExclusive, std::errc::file_exists, 2);
  NewFileResult r = Write();
  ASSERT_TRUE(r.Saved) << r.Error;
  EXPECT_EQ(r.Path, "/music/take.wav");
  EXPECT_TRUE(Holds("/music/take.wav", bytes));
  std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 3u);
  for (const std::string& name : names) {
    if (name != "/music/take.wav") {
      EXPECT_EQ(name.rfind("/music/.take.wav.part-", 0), 0u) << name;
      EXPECT_TRUE(Holds(name, {'x'})) << name;  // theirs, untouched
    }
  }
}

TEST_F(NewFileScriptedTest, TemporaryNamesDifferFromOneFileToTheNext) {
  ASSERT_TRUE(Write().Saved);
  ASSERT_TRUE(Write().Saved);
  std::vector<std::string> temporaries;
  for (const std::string& call : disk.Calls()) {
    if (call.rfind("WriteExclusive ", 0) == 0) {
      temporaries.push_back(call);
    }
  }
  ASSERT_EQ(temporaries.size(), 2u);
  EXPECT_NE(temporaries[0], temporaries[1]);
  EXPECT_EQ(Names(), (std::vector<std::string>{"/music/take (2).wav", "/music/take.wav"}));
}

// On a disk without links the name is checked before the rename: still never overwritten.
TEST_F(NewFileScriptedTest, WithoutLinksATakenNameIsStillNeverOverwritten) {
  disk.SetNoLinks(true);
  disk.Put("/music/take.wav", {FileKind::File, {'o', 'l', 'd'}});
  disk.Put("/music/take (2).wav", {FileKind::Other, {}});
  NewFileResult r = Write();
  ASSERT_TRUE(r.Saved) << r.Error;
  EXPECT_EQ(r.Path, "/music/take (3).wav");
  EXPECT_TRUE(Holds("/music/take (3).wav", bytes));
  EXPECT_TRUE(Holds("/music/take.wav", {'o', 'l', 'd'}));
  EXPECT_EQ(Names().size(), 3u);
}

TEST_F(NewFileScriptedTest, AFolderFullOfTheNameIsSaidAndTheTemporaryRemoved) {
  disk.Put("/music/take.wav", {});
  for (int copy = 2; copy <= 9999; ++copy) {
    disk.Put("/music/take (" + std::to_string(copy) + ").wav", {});
  }
  NewFileResult r = Write();
  EXPECT_FALSE(r.Saved);
  EXPECT_EQ(r.Error, "The folder \"/music\" holds too many files named \"take.wav\".");
  EXPECT_EQ(Names().size(), 9999u);
}

// The folder's missing parents are made first, from the top down.
TEST_F(NewFileScriptedTest, MissingParentsAreMadeInOrder) {
  NewFileResult r = WriteNewFile("/music/a/b", "take", ".wav", bytes);
  ASSERT_TRUE(r.Saved) << r.Error;
  EXPECT_EQ(r.Path, "/music/a/b/take.wav");
  std::vector<std::string> made;
  for (const std::string& call : disk.Calls()) {
    if (call.rfind("MakeFolder ", 0) == 0) {
      made.push_back(call);
    }
  }
  EXPECT_EQ(made, (std::vector<std::string>{"MakeFolder /music/a", "MakeFolder /music/a/b"}));
  EXPECT_TRUE(Holds("/music/a/b/take.wav", bytes));
}

TEST(NewFileWithoutFilesTest, NothingIsSavedAndTheFolderIsNamed) {
  ASSERT_EQ(InstalledFileSystem(), nullptr);
  NewFileResult r = WriteNewFile("/music", "take", ".wav", std::vector<uint8_t>{1});
  EXPECT_FALSE(r.Saved);
  EXPECT_EQ(r.Error.rfind("Cannot write in the folder \"/music\": ", 0), 0u) << r.Error;
}

}  // namespace
}  // namespace platform
