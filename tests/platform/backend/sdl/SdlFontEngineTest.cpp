#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend/sdl/SdlFontEngine.h"
#include "tests/support/TempFolder.h"

namespace platform {
namespace {

bool Mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(name) != std::string::npos;
}

// Whether this process holds a file open whose path contains `name`.
bool HeldOpen(const std::string& name) {
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::filesystem::path target = std::filesystem::read_symlink(fd.path(), error);
    if (!error && target.string().find(name) != std::string::npos) {
      return true;
    }
  }
  return false;
}

const FontSpec kFont{"MS Sans Serif", -11, false, false};

// Each test runs in its own process (one per discovered test), so the maps show what this
// engine loaded.
TEST(SdlFontEngineTest, LoadsTheTextLibraryOnlyWhenTextIsFirstMeasured) {
  sdl::SdlFontEngine engine;
  EXPECT_FALSE(Mapped("libSDL2_ttf")) << "loaded before any text";
  TSize size = engine.MeasureLine(kFont, "Rirav");
  EXPECT_TRUE(Mapped("libSDL2_ttf"));
  EXPECT_GT(size.cx, 0);
  EXPECT_GT(size.cy, 0);
  // TrueType metrics, not the box font's fixed advance (narrow letters show it).
  EXPECT_LT(engine.MeasureLine(kFont, "illicit").cx,
            FontEngine::BoxFont().MeasureLine(kFont, "illicit").cx);
}

TEST(SdlFontEngineTest, WithoutTheTextLibraryTheBoxFontMeasuresAndDraws) {
  sdl::SdlFontEngine engine("libno-such-text-library.so.0");
  FontEngine& box = FontEngine::BoxFont();
  for (const char* text : {"", "Rirav", "Audio Out failed because: "}) {
    EXPECT_EQ(engine.MeasureLine(kFont, text), box.MeasureLine(kFont, text)) << text;
  }
  EXPECT_EQ(engine.LineHeight(kFont), box.LineHeight(kFont));
  PixelBuffer drawn(80, 20, 0xFFFFFF);
  PixelBuffer expected(80, 20, 0xFFFFFF);
  engine.DrawLine(drawn, drawn.BoundsRect(), 3, 2, kFont, "Rirav", 0x000000);
  box.DrawLine(expected, expected.BoundsRect(), 3, 2, kFont, "Rirav", 0x000000);
  EXPECT_EQ(drawn, expected);
  EXPECT_NE(drawn, PixelBuffer(80, 20, 0xFFFFFF));
}

constexpr const char* kSystemFaces = "/usr/share/fonts/truetype/dejavu/";

// A fontconfig configuration of the test's own (FONTCONFIG_FILE): one folder of faces copied
// under names of their own, its cache beside it, and sans-serif meaning DejaVu Sans. Each test
// runs in a process of its own, so the variable stays with it.
class OwnFontconfig {
 public:
  // `faces` holds pairs: a file of the system's DejaVu folder and the name of its copy.
  explicit OwnFontconfig(const std::vector<std::pair<std::string, std::string>>& faces) {
    std::filesystem::create_directory(Faces());
    for (const auto& [from, to] : faces) {
      std::filesystem::copy_file(kSystemFaces + from, Faces() + "/" + to);
    }
    test_support::WriteText(folder_.Path() + "/fonts.conf",
                            "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" + Faces() +
                                "</dir>\n  <cachedir>" + folder_.Path() +
                                "/cache</cachedir>\n"
                                "  <alias><family>sans-serif</family>"
                                "<prefer><family>DejaVu Sans</family></prefer></alias>\n"
                                "</fontconfig>\n");
    setenv("FONTCONFIG_FILE", (folder_.Path() + "/fonts.conf").c_str(), 1);
  }
  ~OwnFontconfig() { unsetenv("FONTCONFIG_FILE"); }
  OwnFontconfig(const OwnFontconfig&) = delete;
  OwnFontconfig& operator=(const OwnFontconfig&) = delete;

  std::string Faces() const { return folder_.Path() + "/faces"; }

 private:
  test_support::TempFolder folder_;
};

// An open font holds its face file open: the process's files show which one it came from.
TEST(SdlFontEngineTest, TheFaceIsTheOneFontconfigFindsForTheNameWeightAndSlant) {
  OwnFontconfig fontconfig({{"DejaVuSans.ttf", "upright.ttf"},
                            {"DejaVuSans-Bold.ttf", "heavy.ttf"},
                            {"DejaVuSans-Oblique.ttf", "slanted.ttf"},
                            {"DejaVuSans-BoldOblique.ttf", "heavy-slanted.ttf"},
                            {"DejaVuSerif.ttf", "with-serifs.ttf"}});
  const std::vector<std::string> files = {"upright.ttf", "heavy.ttf", "slanted.ttf",
                                          "heavy-slanted.ttf", "with-serifs.ttf"};
  struct Case {
    FontSpec Font;
    std::string File;
  };
  const Case cases[] = {
      {{"MS Sans Serif", -11, false, false}, "upright.ttf"},  // not there: the sans face
      {{"MS Sans Serif", -11, true, false}, "heavy.ttf"},
      {{"MS Sans Serif", 14, false, true}, "slanted.ttf"},
      {{"MS Sans Serif", -20, true, true}, "heavy-slanted.ttf"},
      {{"DejaVu Serif", -11, false, false}, "with-serifs.ttf"},  // there: that family
      {{"", -11, false, false}, "upright.ttf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.Font.Name + "' bold " + std::to_string(c.Font.Bold) + " italic " +
                 std::to_string(c.Font.Italic));
    sdl::SdlFontEngine engine;
    EXPECT_GT(engine.MeasureLine(c.Font, "Rirav").cx, 0);
    for (const std::string& file : files) {
      EXPECT_EQ(HeldOpen(fontconfig.Faces() + "/" + file), file == c.File) << file;
    }
    EXPECT_FALSE(HeldOpen(kSystemFaces));
  }
}

TEST(SdlFontEngineTest, WhereFontconfigKnowsNoFaceTheDejaVuFolderServes) {
  OwnFontconfig fontconfig({});
  sdl::SdlFontEngine engine;
  EXPECT_LT(engine.MeasureLine(kFont, "illicit").cx,
            FontEngine::BoxFont().MeasureLine(kFont, "illicit").cx);
  EXPECT_TRUE(HeldOpen(std::string(kSystemFaces) + "DejaVuSans.ttf"));
  EXPECT_GT(engine.MeasureLine({"MS Sans Serif", -11, true, false}, "Rirav").cx, 0);
  EXPECT_TRUE(HeldOpen(std::string(kSystemFaces) + "DejaVuSans-Bold.ttf"));
}

}  // namespace
}  // namespace platform
