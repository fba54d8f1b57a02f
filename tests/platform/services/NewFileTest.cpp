/*
 * Runs WriteNewFile against the real file system, using the temporary folder and the installed
 * files that the fixture supplies. The tests check both what the call reports (Saved, Path, Error)
 * and what the disk holds afterwards, so a result that misstates what was written fails. Expected
 * paths go through In, because Path is compared as an exact string.
 */
#include "platform/services/NewFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/services/NewFileFixture.h"
#include "tests/support/TempFolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using test_support::Contents;
using test_support::Names;
using test_support::Utf8Name;
using test_support::Utf8Path;
using test_support::WriteText;

// `name` in `folder` as the system writes paths.
std::string In(const std::string& folder, const std::string& name) {
  // The tests join with "/", so make_preferred turns the separators into the system's own; on
  // Windows the comparison with Path would otherwise fail on the slashes alone.
  return Utf8Name((Utf8Path(folder) / Utf8Path(name)).make_preferred());
}

using NewFileTest = NewFileFixture;

TEST_F(NewFileTest, WritesTheBytesUnderTheStemAndLeavesNothingElse) {
  NewFileResult r = WriteNewFile(root, "take", ".wav", bytes);
  ASSERT_TRUE(r.Saved) << r.Error;
  EXPECT_EQ(r.Path, In(root, "take.wav"));
  EXPECT_EQ(r.Error, "");
  EXPECT_EQ(Contents(r.Path), std::string(bytes.begin(), bytes.end()));
  // The whole listing is compared, so a leftover temporary fails here too.
  EXPECT_EQ(Names(root), (std::vector<std::string>{"take.wav"}));
}

TEST_F(NewFileTest, ATakenNameIsNeverOverwrittenTheNextNumberIsUsed) {
  WriteText(root + "/take.wav", "kept");
  fs::create_directory(Utf8Path(root + "/take (2).wav"));  // a folder takes a name too
#ifdef _WIN32
  WriteText(root + "/take (3).wav", "kept");
#else
  // A check that follows links would call this name free, since the target does not exist; the
  // missing "nowhere" further down shows that nothing was written through the link.
  fs::create_symlink(root + "/nowhere", root + "/take (3).wav");  // and a link to nothing
#endif
  NewFileResult fourth = WriteNewFile(root, "take", ".wav", bytes);
  ASSERT_TRUE(fourth.Saved) << fourth.Error;
  EXPECT_EQ(fourth.Path, In(root, "take (4).wav"));
  NewFileResult fifth = WriteNewFile(root, "take", ".wav", bytes);
  EXPECT_EQ(fifth.Path, In(root, "take (5).wav"));
  EXPECT_EQ(Contents(root + "/take.wav"), "kept");
  EXPECT_FALSE(fs::exists(Utf8Path(root + "/nowhere")));
  EXPECT_EQ(Names(root), (std::vector<std::string>{"take (2).wav", "take (3).wav", "take (4).wav",
                                                   "take (5).wav", "take.wav"}));
}

TEST_F(NewFileTest, AMissingFolderIsMadeWithItsParentsAndUtf8NamesStayAsGiven) {
  std::string folder = root + "/Müzik ü/Orlenvo";
  NewFileResult r = WriteNewFile(folder, "take 2027-01-03 ä", ".wav", bytes);
  ASSERT_TRUE(r.Saved) << r.Error;
  EXPECT_EQ(r.Path, In(folder, "take 2027-01-03 ä.wav"));
  EXPECT_EQ(Contents(r.Path), std::string(bytes.begin(), bytes.end()));
}

TEST_F(NewFileTest, NamesThatAreNoFileNamesAreRefused) {
  // The last stem needs its length of 3, as a string built from the literal alone would end at the
  // zero byte and become "a".
  for (const std::string& stem :
       std::vector<std::string>{"", ".", "..", "a/b", "../up", std::string("a\0b", 3)}) {
    NewFileResult r = WriteNewFile(root, stem, ".wav", bytes);
    EXPECT_FALSE(r.Saved) << stem;
    EXPECT_NE(r.Error.find("not a name for a file"), std::string::npos) << r.Error;
  }
  EXPECT_FALSE(WriteNewFile(root, "take", "/.wav", bytes).Saved);
  EXPECT_FALSE(WriteNewFile("", "take", ".wav", bytes).Saved);
  EXPECT_TRUE(Names(root).empty());
  // "../up" would have landed beside root, where the listing of root cannot show it.
  EXPECT_FALSE(fs::exists(Utf8Path(root + "/../up.wav")));
}

TEST_F(NewFileTest, AFolderThatCannotBeMadeIsNamed) {
  WriteText(root + "/Music", "a file, not a folder");
  // The file stands once as a parent of the wanted folder and once as the folder itself; the error
  // names the full folder asked for in both cases.
  for (const std::string& folder : {root + "/Music/Orlenvo", root + "/Music"}) {
    NewFileResult r = WriteNewFile(folder, "take", ".wav", bytes);
    EXPECT_FALSE(r.Saved);
    EXPECT_EQ(r.Error,
              "Cannot make the folder \"" + folder + "\": a file stands where a folder should be.");
  }
  EXPECT_EQ(Names(root), (std::vector<std::string>{"Music"}));
  EXPECT_EQ(Contents(root + "/Music"), "a file, not a folder");
}

}  // namespace
}  // namespace platform
