#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-server.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/sdl/SdlDisplayScale.h"
#include "platform/backend/sdl/WaylandOutputScale.h"
#include "platform/services/DisplayScale.h"
#include "platform/services/FontEngine.h"
#include "platform/services/ScaledImage.h"

namespace platform {
namespace {

TEST(DisplayScaleTest, TheFirstUsableSourceDecidesRoundedDownAndKeptInRange) {
  struct Case {
    const char* Override;
    std::optional<double> Output;
    const char* Gdk;
    std::optional<std::string> Dpi;
    int Scale;
    bool Problem;
  };
  const Case cases[] = {
      {nullptr, {}, nullptr, {}, 1, false},       // nothing said
      {nullptr, {}, nullptr, "96", 1, false},     // Xft.dpi in steps of 96
      {nullptr, {}, nullptr, "144", 1, false},    // 1.5 rounds down
      {nullptr, {}, nullptr, "192", 2, false},    //
      {nullptr, {}, nullptr, "287.9", 2, false},  //
      {nullptr, {}, nullptr, "288", 3, false},    //
      {nullptr, {}, nullptr, "72", 1, false},     // never below 1
      {nullptr, {}, nullptr, "lots", 1, false},   // not a number: not said
      {nullptr, {}, "2", "96", 2, false},         // GDK_SCALE over Xft.dpi
      {nullptr, {}, "0", "192", 2, false},        // an unusable GDK_SCALE says nothing
      {nullptr, 2.0, "3", "288", 2, false},       // the output's scale over both
      {nullptr, 1.25, nullptr, "192", 1, false},  // a fractional output rounds down
      {nullptr, -1.0, nullptr, "192", 2, false},  // a nonsense output says nothing
      {"3", 2.0, "2", "192", 3, false},           // the override over all
      {"1", {}, nullptr, "192", 1, false},        // also downwards
      {" 2 ", {}, nullptr, {}, 2, false},         // spaces around it
      {"2.9", {}, nullptr, {}, 2, false},         //
      {"0.5", {}, nullptr, "192", 1, false},      // a positive number below 1 is 1
      {"1000", {}, nullptr, {}, kMaxDisplayScale, false},
      {"", {}, nullptr, "192", 2, false},  // empty: as if unset
      {"0", {}, nullptr, "192", 2, true},  // unusable: reported, ignored
      {"-2", {}, nullptr, "192", 2, true},
      {"two", {}, nullptr, "192", 2, true},
      {"2x", {}, nullptr, {}, 1, true},
      {"0x10", {}, nullptr, {}, 1, true},
      {"inf", {}, nullptr, {}, 1, true},
      {"nan", {}, nullptr, {}, 1, true},
      {"1e400", {}, nullptr, {}, 1, true},
  };
  for (const Case& c : cases) {
    DisplayScaleSources sources{c.Override, c.Output, c.Gdk, c.Dpi};
    DisplayScaleChoice choice = ChooseDisplayScale(sources);
    SCOPED_TRACE(std::string("override ") + (c.Override ? c.Override : "(unset)") + ", gdk " +
                 (c.Gdk ? c.Gdk : "(unset)") + ", dpi " + c.Dpi.value_or("(unset)"));
    EXPECT_EQ(choice.Scale, c.Scale);
    EXPECT_EQ(!choice.Problem.empty(), c.Problem) << choice.Problem;
  }
}

TEST(DisplayScaleTest, AnUnusableOverrideIsQuotedShortAndPrintable) {
  struct Case {
    std::string Override;
    std::string Quoted;
  };
  const Case cases[] = {
      {"two", "\"two\" "},
      {std::string(24, '7') + "x", "\"" + std::string(24, '7') + "\"... "},  // one beyond
      {std::string(23, '7') + "x", "\"" + std::string(23, '7') + "x\" "},    // just whole
      {std::string(100 * 1024, 'x'), "\"" + std::string(24, 'x') + "\"... "},
      {"2\x1b[2J\n\x7f\xc3\xa9", "\"2?[2J????\" "},  // controls and bytes beyond ASCII
  };
  for (const Case& c : cases) {
    DisplayScaleChoice choice = ChooseDisplayScale({c.Override.c_str(), {}, nullptr, {}});
    SCOPED_TRACE(c.Override.substr(0, 40));
    EXPECT_EQ(choice.Scale, 1);
    EXPECT_EQ(choice.Problem.rfind(c.Quoted, 0), 0u) << choice.Problem;
    EXPECT_LT(choice.Problem.size(), 100u);
    for (char ch : choice.Problem) {
      EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << static_cast<int>(static_cast<unsigned char>(ch));
    }
  }
}

TEST(DisplayScaleTest, XftDpiIsReadFromTheDesktopsResourceText) {
  EXPECT_EQ(sdl::XResourceValue("Xft.dpi:\t192\n", "Xft.dpi"), "192");
  EXPECT_EQ(sdl::XResourceValue("Xcursor.size: 48\nXft.dpi:  144\nXft.hinting: 1\n", "Xft.dpi"),
            "144");
  EXPECT_EQ(sdl::XResourceValue("Xft.antialias: 1\n", "Xft.dpi"), std::nullopt);
  EXPECT_EQ(sdl::XResourceValue("", "Xft.dpi"), std::nullopt);
  EXPECT_EQ(sdl::XResourceValue(nullptr, "Xft.dpi"), std::nullopt);
  EXPECT_EQ(sdl::XResourceValue("::: not resources\n\x01\x02", "Xft.dpi"), std::nullopt);
}

TEST(DisplayScaleTest, SurfacesDeclareTheOutputsScaleOnlyWhenTheirPixelsFillItsPointsExactly) {
  struct Case {
    int Scale;
    std::optional<int> Output;
    int Surface;
  };
  for (const Case& c :
       {Case{2, 2, 2}, Case{4, 2, 2}, Case{6, 3, 3}, Case{3, 2, 1}, Case{1, 2, 1}, Case{2, 1, 1},
        Case{2, {}, 1}, Case{8, 16, 1}, Case{2, 0, 1}, Case{2, -2, 1}}) {
    EXPECT_EQ(sdl::SurfaceScaleFor(c.Scale, c.Output), c.Surface)
        << "scale " << c.Scale << ", output " << c.Output.value_or(0);
  }
}

// A socket path of its own in a fresh directory, removed at the end.
class SocketDir {
 public:
  SocketDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orlenvo-wl-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      dir_ = pattern;
    }
  }
  ~SocketDir() {
    if (!dir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
    }
  }
  std::string Path() const { return dir_.empty() ? std::string() : dir_ + "/compositor"; }

 private:
  std::string dir_;
};

// A listening socket at `path`, or -1.
int Listen(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || path.empty() || path.size() >= sizeof(address.sun_path)) {
    if (fd >= 0) {
      close(fd);
    }
    return -1;
  }
  path.copy(address.sun_path, path.size());
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A compositor with nothing but outputs, served on a thread of its own.
class FakeCompositor {
 public:
  struct Output {
    int X, Y, Scale;
    uint32_t Version;  // the highest it offers
  };

  explicit FakeCompositor(std::vector<Output> outputs) : outputs_(std::move(outputs)) {
    display_ = wl_display_create();
    int fd = Listen(socket_.Path());
    if (display_ == nullptr || fd < 0 || wl_display_add_socket_fd(display_, fd) != 0) {
      if (fd >= 0) {
        close(fd);
      }
      return;
    }
    for (Output& output : outputs_) {
      wl_global_create(display_, &wl_output_interface, static_cast<int>(output.Version), &output,
                       Bind);
    }
    serving_ = std::thread([this] {
      wl_event_loop* loop = wl_display_get_event_loop(display_);
      while (!stop_) {
        wl_event_loop_dispatch(loop, 10);
        wl_display_flush_clients(display_);
      }
    });
  }
  ~FakeCompositor() {
    stop_ = true;
    if (serving_.joinable()) {
      serving_.join();
    }
    if (display_ != nullptr) {
      // A client whose hang-up the loop has not seen yet is still there.
      wl_display_destroy_clients(display_);
      wl_display_destroy(display_);
    }
  }
  bool Serving() const { return serving_.joinable(); }
  std::string Path() const { return socket_.Path(); }

 private:
  static void Release(wl_client* /*client*/, wl_resource* resource) {
    wl_resource_destroy(resource);
  }
  static void Bind(wl_client* client, void* data, uint32_t version, uint32_t id) {
    static const struct wl_output_interface kRequests = {Release};
    const auto* output = static_cast<const Output*>(data);
    wl_resource* resource =
        wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
    if (resource == nullptr) {
      wl_client_post_no_memory(client);
      return;
    }
    wl_resource_set_implementation(resource, &kRequests, nullptr, nullptr);
    wl_output_send_geometry(resource, output->X, output->Y, 600, 340, WL_OUTPUT_SUBPIXEL_UNKNOWN,
                            "Test", "Screen", WL_OUTPUT_TRANSFORM_NORMAL);
    wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT, 2560, 1440, 60000);
    if (version >= 2) {
      wl_output_send_scale(resource, output->Scale);
      wl_output_send_done(resource);
    }
  }

  SocketDir socket_;
  std::vector<Output> outputs_;
  wl_display* display_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread serving_;
};

constexpr std::chrono::milliseconds kWait(2000);

TEST(WaylandOutputScaleTest, EveryOutputIsReadWithItsCornerAndScaleInTheOrderAnnounced) {
  FakeCompositor compositor({{0, 0, 2, 2},
                             {2560, 0, 3, 4},       // offers more than is asked for
                             {0, 1440, 5, 1},       // the first version has no scale: 1
                             {-1280, 0, 0, 3},      // no scale the protocol allows: none said
                             {5120, 0, 1000, 2}});  // held in range later, by the choice
  ASSERT_TRUE(compositor.Serving());
  std::optional<std::vector<sdl::WaylandOutput>> outputs =
      sdl::ReadWaylandOutputs(compositor.Path().c_str(), kWait);
  ASSERT_TRUE(outputs.has_value());
  ASSERT_EQ(outputs->size(), 5u);
  const std::optional<int> scales[] = {2, 3, 1, std::nullopt, 1000};
  const int corners[][2] = {{0, 0}, {2560, 0}, {0, 1440}, {-1280, 0}, {5120, 0}};
  for (size_t i = 0; i < outputs->size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*outputs)[i].Scale, scales[i]);
    EXPECT_EQ((*outputs)[i].X, corners[i][0]);
    EXPECT_EQ((*outputs)[i].Y, corners[i][1]);
  }
  EXPECT_EQ(
      ChooseDisplayScale({nullptr, static_cast<double>(*(*outputs)[4].Scale), nullptr, {}}).Scale,
      kMaxDisplayScale);

  // A compositor with very many outputs: only the first few are taken.
  std::vector<FakeCompositor::Output> many;
  for (int i = 0; i < 40; ++i) {
    many.push_back({i * 100, 0, 2, 2});
  }
  FakeCompositor crowded(many);
  ASSERT_TRUE(crowded.Serving());
  outputs = sdl::ReadWaylandOutputs(crowded.Path().c_str(), kWait);
  ASSERT_TRUE(outputs.has_value());
  EXPECT_EQ(outputs->size(), sdl::kMaxWaylandOutputs);
}

TEST(WaylandOutputScaleTest, TheScaleIsThatOfTheOutputAtTheFirstDisplaysCornerElseTheFirst) {
  const std::vector<sdl::WaylandOutput> outputs{{0, 0, 1}, {1920, 0, 2}, {0, 1080, {}}};
  using Corner = std::optional<std::pair<int, int>>;
  EXPECT_EQ(sdl::ScaleOfOutputAt(outputs, Corner({1920, 0})), 2);
  EXPECT_EQ(sdl::ScaleOfOutputAt(outputs, Corner({0, 0})), 1);
  EXPECT_EQ(sdl::ScaleOfOutputAt(outputs, Corner({0, 1080})), std::nullopt);
  EXPECT_EQ(sdl::ScaleOfOutputAt(outputs, Corner({7, 7})), 1);
  EXPECT_EQ(sdl::ScaleOfOutputAt(outputs, std::nullopt), 1);
  EXPECT_EQ(sdl::ScaleOfOutputAt({}, Corner({0, 0})), std::nullopt);
}

TEST(WaylandOutputScaleTest, NoCompositorOrNoAnswerInTimeSaysNothingAndDoesNotHang) {
  // Nobody at the socket's place.
  SocketDir nobody;
  EXPECT_EQ(sdl::ReadWaylandOutputs(nobody.Path().c_str(), kWait), std::nullopt);

  // One that takes the connection and never answers: given up on after the time allowed.
  SocketDir silent;
  int fd = Listen(silent.Path());
  ASSERT_GE(fd, 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(sdl::ReadWaylandOutputs(silent.Path().c_str(), std::chrono::milliseconds(200)),
            std::nullopt);
  // A hang check only: the limit is 200 ms.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

  // One that answers with bytes that are no message, and one that hangs up at once.
  for (bool hangUp : {false, true}) {
    SCOPED_TRACE(hangUp ? "hangs up" : "answers nonsense");
    SocketDir place;
    int listening = Listen(place.Path());
    ASSERT_GE(listening, 0);
    std::thread peer([listening, hangUp] {
      int client = accept(listening, nullptr, nullptr);
      if (client >= 0 && !hangUp) {
        const unsigned char junk[] = {1, 0, 0, 0, 0xFF, 0xFF, 0x07, 0x00, 0xDE, 0xAD, 0xBE, 0xEF};
        for (int i = 0; i < 8; ++i) {
          // The reader may have hung up already: that must not end the test.
          if (send(client, junk, sizeof(junk), MSG_NOSIGNAL) < 0) {
            break;
          }
        }
        // Kept open until the reader is done: only the bytes may end it.
        char byte;
        while (read(client, &byte, 1) > 0) {
        }
      }
      if (client >= 0) {
        close(client);
      }
    });
    EXPECT_EQ(sdl::ReadWaylandOutputs(place.Path().c_str(), kWait), std::nullopt);
    peer.join();
    close(listening);
  }
  close(fd);
}

TEST(ScaledImageTest, EveryPixelBecomesAnExactBlockOfTheAreaClippedToTheImage) {
  PixelBuffer source(3, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      source.Set(x, y, static_cast<uint32_t>(0x10 * (y * 3 + x) + 1));
    }
  }
  for (int scale : {1, 2, 3}) {
    SCOPED_TRACE(scale);
    // The area reaches beyond the image on the left and the bottom: only its inside counts.
    PixelBuffer out = ScaledArea(source, Rect(-4, 0, 3, 9), scale, nullptr);
    ASSERT_EQ(out.Width(), 3 * scale);
    ASSERT_EQ(out.Height(), 2 * scale);
    for (int y = 0; y < out.Height(); ++y) {
      for (int x = 0; x < out.Width(); ++x) {
        ASSERT_EQ(out.At(x, y), source.At(x / scale, y / scale)) << x << "," << y;
      }
    }
    PixelBuffer part = ScaledArea(source, Rect(1, 1, 3, 2), scale, nullptr);
    ASSERT_EQ(part.Width(), 2 * scale);
    EXPECT_EQ(part.At(0, 0), source.At(1, 1));
    EXPECT_EQ(part.At(2 * scale - 1, scale - 1), source.At(2, 1));
  }
  EXPECT_TRUE(ScaledArea(source, Rect(5, 5, 9, 9), 2, nullptr).IsEmpty());
  EXPECT_TRUE(ScaledArea(PixelBuffer(), Rect(0, 0, 9, 9), 2, nullptr).IsEmpty());
}

TEST(ScaledImageTest, DisplayCoordinatesRoundTowardsMinusInfinity) {
  struct Case {
    int Value, Scale, Unscaled;
  };
  for (const Case& c :
       {Case{0, 2, 0}, Case{1, 2, 0}, Case{5, 2, 2}, Case{-1, 2, -1}, Case{-2, 2, -1},
        Case{-3, 2, -2}, Case{-1, 3, -1}, Case{8, 3, 2}, Case{-7, 1, -7}, Case{7, 0, 7}}) {
    EXPECT_EQ(UnscaledCoordinate(c.Value, c.Scale), c.Unscaled) << c.Value << " / " << c.Scale;
  }
  EXPECT_EQ(ScaledRect(Rect(1, 2, 4, 6), 3), Rect(3, 6, 12, 18));
}

// A line noted as drawn, over a plain background, as a font engine with a display scale
// leaves it.
TextRun NoteLine(PixelBuffer& image, FontEngine& engine, const FontSpec& font, int x, int y,
                 const char* text, TRect clip = Rect(0, 0, 1 << 20, 1 << 20)) {
  TSize extent = engine.MeasureLine(font, text);
  clip = Intersect(clip, image.BoundsRect());
  TRect box = Intersect(Bounds(x, y, extent.cx, extent.cy), clip);
  auto pixels = [&] {
    std::vector<uint32_t> p;
    for (int py = box.Top; py < box.Bottom; ++py) {
      for (int px = box.Left; px < box.Right; ++px) {
        p.push_back(image.At(px, py));
      }
    }
    return p;
  };
  TextRun run{box, x, y, extent, font, text, 0x000000, pixels(), {}};
  engine.DrawLine(image, clip, x, y, font, text, 0x000000);
  run.Drawn = pixels();
  image.AddTextRun(run);
  return run;
}

TEST(ScaledImageTest, TextThatStillStandsIsDrawnAgainAtTheLargerSizeNotEnlarged) {
  FontEngine& box = FontEngine::BoxFont();
  const FontSpec font{"Sans", -8, false, false};
  const FontSpec big{"Sans", -16, false, false};
  PixelBuffer image(40, 20, 0xFFFFFF);
  NoteLine(image, box, font, 4, 3, "OK");

  // At twice the size: the line as the box font draws it at height 16, not the 8-pixel line
  // with each pixel doubled; centred on the doubled line (its 18 rows on 20).
  PixelBuffer sharp = ScaledArea(image, image.BoundsRect(), 2, &box);
  PixelBuffer expected(80, 40, 0xFFFFFF);
  box.DrawLine(expected, expected.BoundsRect(), 8, 7, big, "OK", 0x000000);
  EXPECT_EQ(sharp, expected);
  EXPECT_NE(sharp, ScaledArea(image, image.BoundsRect(), 2, nullptr));
  EXPECT_TRUE(sharp.TextRuns().empty());

  // Part of the window: the same pixels as that part of the whole.
  PixelBuffer part = ScaledArea(image, Rect(5, 4, 12, 9), 2, &box);
  PixelBuffer whole = ScaledArea(image, image.BoundsRect(), 2, &box);
  for (int y = 0; y < part.Height(); ++y) {
    for (int x = 0; x < part.Width(); ++x) {
      ASSERT_EQ(part.At(x, y), whole.At(x + 10, y + 8)) << x << "," << y;
    }
  }

  // Something drawn over the line: it no longer stands, and its pixels are enlarged as they are.
  image.Fill(Rect(5, 5, 6, 6), 0x0000FF);
  EXPECT_EQ(ScaledArea(image, image.BoundsRect(), 2, &box),
            ScaledArea(image, image.BoundsRect(), 2, nullptr));
}

TEST(ScaledImageTest, ALineDrawnAgainElsewhereLeavesTheOldOneBehindAndTheNotesStayFew) {
  FontEngine& box = FontEngine::BoxFont();
  const FontSpec font{"Sans", -8, false, false};
  PixelBuffer image(400, 20, 0xFFFFFF);
  NoteLine(image, box, font, 4, 3, "OK");
  NoteLine(image, box, font, 4, 3, "OK");  // the same line again: it replaces the first
  EXPECT_EQ(image.TextRuns().size(), 1u);
  // A pressed button's caption: its face filled again, the line one pixel lower.
  image.Fill(Rect(0, 0, 30, 20), 0xFFFFFF);
  NoteLine(image, box, font, 5, 4, "OK");
  PixelBuffer expected(800, 40, 0xFFFFFF);
  box.DrawLine(expected, expected.BoundsRect(), 10, 9, FontSpec{"Sans", -16, false, false}, "OK",
               0x000000);
  EXPECT_EQ(ScaledArea(image, image.BoundsRect(), 2, &box), expected);

  // Part of it painted again (a repaint clipped to its right half): still sharp as a whole.
  NoteLine(image, box, font, 5, 4, "OK", Rect(9, 0, 30, 20));
  EXPECT_EQ(ScaledArea(image, image.BoundsRect(), 2, &box), expected);

  for (int i = 0; i < 100; ++i) {
    NoteLine(image, box, font, (i * 10) % 390, 10, "i");
  }
  EXPECT_LE(image.TextRuns().size(), PixelBuffer::kMaxTextRuns);
  // A copy's pixels equal the original's whatever notes they carry.
  PixelBuffer copy(image.Width(), image.Height());
  copy.CopyFrom(image, image.BoundsRect(), 0, 0, copy.BoundsRect());
  EXPECT_EQ(copy, image);
}

}  // namespace
}  // namespace platform
