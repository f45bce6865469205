// zuruva_demo plays one script on the headless desktop and on a private X
// server: it prints the events, focus moves and tooltips a user causes, the
// same on both, and its screenshots show the same window.
#include <gtest/gtest.h>

#include <cairo.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/process/missing_tool_test_support.h"
#include "platform/window/x11/xvfb_server.h"
#include "zuruva/testing/test_support.h"

extern char** environ;

namespace {

struct ProgramRun {
  int status = -1;
  std::string out;
};

ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& display) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "DISPLAY=", 8) != 0)
      env_text.emplace_back(*e);
  }
  if (!display.empty())
    env_text.push_back("DISPLAY=" + display);
  std::vector<char*> envp;
  for (std::string& e : env_text)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text = args;
  std::vector<char*> argv;
  for (std::string& a : argv_text)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  ProgramRun r;
  if (::pipe(fds) != 0)
    return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned == 0) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
      r.out.append(buffer, static_cast<size_t>(n));
    ::waitpid(pid, &r.status, 0);
  }
  ::close(fds[0]);
  return r;
}

// The window opens at (20, 20) of the screen.
constexpr const char* kScript = R"(# a click puts tooltips away: hover the button again until its tip shows
click btn_ok
hover btn_cancel
hover btn_ok
wait 600
shot {dir}/first.png
click chk_deep
click opt_fat
# option tabs switch the pages through layout events
click tab_b
key tab
key shift+tab
key space
# a blank typed while an option has the focus presses it
type a b
shot {dir}/second.png
click __close
click btn_ok
)";

constexpr const char* kExpected =
    "focus btn_ok\n"
    "39 btn_ok\n"
    "tooltip Search the selected drive for deleted files\n"
    "focus chk_deep\n"
    "40 chk_deep\n"
    "focus opt_fat\n"
    "39 opt_fat\n"
    "41 opt_ntfs\n"
    "40 opt_fat\n"
    "focus tab_b\n"
    "39 tab_b\n"
    "41 tab_a\n"
    "40 tab_b\n"
    "40 pages\n"
    "focus __close\n"  // the page's text is no Tab stop
    "focus tab_b\n"
    "39 tab_b\n"
    "41 tab_a\n"
    "40 tab_b\n"
    "39 tab_b\n"
    "41 tab_a\n"
    "40 tab_b\n"
    "focus __close\n"
    "39 __close\n"
    "closed\n";

class ZuruvaDemoTest : public ::testing::Test {
 protected:
  void SetUp() override { script_ = WriteScript("input.script", kScript); }

  // The script with {dir} replaced by the test's folder, written there.
  std::string WriteScript(const std::string& name, std::string text) const {
    const std::string path = folder_.path() + "/" + name;
    for (size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}"))
      text.replace(at, 5, folder_.path());
    std::ofstream(path) << text;
    return path;
  }

  ProgramRun Demo(const std::string& backend, const std::string& display = {},
                  const std::string& layout = "xml\\Demo\\Demo.xml", const std::string& script = {}) {
    return RunProgram({ZURUVA_DEMO_PATH, "--backend", backend, "--skin", zuruva::testing::TestSkinDir(), "--layout",
                       layout, "--script", script.empty() ? script_ : script},
                      display);
  }

  std::string Shot(const std::string& name) const { return folder_.path() + "/" + name; }

  vq::platform::ScopedTempFolder folder_;
  std::string script_;
};

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

Surface LoadPng(const std::string& path) {
  return Surface(cairo_image_surface_create_from_png(path.c_str()), &cairo_surface_destroy);
}

uint32_t Pixel(cairo_surface_t* s, int x, int y) {
  uint32_t v = 0;
  std::memcpy(&v, cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4, 4);
  return v & 0xFFFFFF;
}

TEST_F(ZuruvaDemoTest, PrintsWhatAUserCausesOnTheHeadlessDesktop) {
  const ProgramRun run = Demo("headless");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, kExpected);
  const Surface first = LoadPng(Shot("first.png"));
  ASSERT_EQ(cairo_surface_status(first.get()), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(Pixel(first.get(), 30, 36), 0x2a6fdbu) << "the caption band";
  EXPECT_EQ(Pixel(first.get(), 300, 200), 0xffffffu) << "the window's background";
}

TEST_F(ZuruvaDemoTest, PrintsTheSameAndShowsTheSameWindowUnderX) {
  std::string why;
  auto server = vq::win::x11::XvfbServer::start(vq::win::x11::XvfbServer::Options{480, 320, {}}, &why);
  if (!server)
    VQ_SKIP_MISSING_TOOL() << "no X server: " << why;
  const ProgramRun headless = Demo("headless");
  const std::string headless_shot = Shot("second.png") + ".headless";
  ASSERT_EQ(::rename(Shot("second.png").c_str(), headless_shot.c_str()), 0);
  const ProgramRun x11 = Demo("x11", server->display());
  ASSERT_EQ(x11.status, 0) << x11.out;
  EXPECT_EQ(x11.out, headless.out);
  const Surface a = LoadPng(headless_shot);
  const Surface b = LoadPng(Shot("second.png"));
  ASSERT_EQ(cairo_surface_status(b.get()), CAIRO_STATUS_SUCCESS);
  struct Probe {
    const char* name;
    int x;
    int y;
  };
  const Probe probes[] = {
      {"caption band", 30, 36},   {"OK button", 60, 80},           {"selected tab", 124, 171},
      {"progress bar", 100, 243}, {"window background", 300, 200},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(Pixel(b.get(), p.x, p.y), Pixel(a.get(), p.x, p.y));
  }
}

// A list of a million rows: the wheel, a drag of the bar's thumb to the
// middle and the End key bring those rows into view and bind them.
constexpr const char* kRowsScript = R"(shot {dir}/top.png
wheel rows -3
drag 355 40 355 161
shot {dir}/middle.png
key pagedown
key end
shot {dir}/end.png
key home
click __close
)";

constexpr const char* kRowsExpected =
    "rows rows 0-6\n"
    "rows rows 2-8\n"
    "focus rows\n"
    "rows rows 499999-500005\n"
    "rows rows 500005-500011\n"
    "rows rows 999993-999999\n"
    "rows rows 0-6\n"
    "focus __close\n"
    "39 __close\n"
    "closed\n";

// Rows are striped: even ones white, odd ones light grey. Screen points
// (the window is at (20, 20), the list's first row at y 53).
constexpr uint32_t kEven = 0xffffff;
constexpr uint32_t kOdd = 0xf2f5fa;
struct RowProbe {
  const char* shot;
  const char* row;
  int y;
  uint32_t color;
};
constexpr RowProbe kRowProbes[] = {
    {"top.png", "row 0", 70, kEven},        {"top.png", "row 1", 115, kOdd},
    {"middle.png", "row 499999", 70, kOdd}, {"middle.png", "row 500000", 115, kEven},
    {"end.png", "row 999999", 300, kOdd},   {"end.png", "row 999998", 260, kEven},
};

class RowsDemoTest : public ZuruvaDemoTest {
 protected:
  ProgramRun Rows(const std::string& backend, const std::string& display = {}) {
    return Demo(backend, display, "xml\\Demo\\Rows.xml", WriteScript("rows.script", kRowsScript));
  }
  // The screenshots show the rows of the scrolled positions.
  void ExpectRowsShown() {
    for (const RowProbe& p : kRowProbes) {
      SCOPED_TRACE(std::string(p.shot) + " " + p.row);
      const Surface shot = LoadPng(Shot(p.shot));
      ASSERT_EQ(cairo_surface_status(shot.get()), CAIRO_STATUS_SUCCESS);
      EXPECT_EQ(Pixel(shot.get(), 300, p.y), p.color);
    }
  }
};

TEST_F(RowsDemoTest, ScrollsAMillionRowVirtualListToItsMiddleAndEnd) {
  const ProgramRun run = Rows("headless");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, kRowsExpected);
  ExpectRowsShown();
}

TEST_F(RowsDemoTest, ScrollsTheSameRowsUnderX) {
  std::string why;
  auto server = vq::win::x11::XvfbServer::start(vq::win::x11::XvfbServer::Options{480, 320, {}}, &why);
  if (!server)
    VQ_SKIP_MISSING_TOOL() << "no X server: " << why;
  const ProgramRun run = Rows("x11", server->display());
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, kRowsExpected);
  ExpectRowsShown();
}

// Menus tracked over the demo's window: a sub-menu opens beside its
// parent, to the left at the screen's right edge (and its own sub-menu too);
// a click on an item is what TrackMenu returns; Escape in a sub-menu that
// has the focus closes only it; a click outside closes every menu.
constexpr const char* kMenuScript = R"(menu xml\Demo\Menu.xml 60 60
hover export
hover more
click csv
endmenu
menu xml\Demo\Menu.xml 2000 60
hover export
hover more
shot {dir}/menus.png
click pin
key escape
click btn_ok
endmenu
click __close
)";

constexpr const char* kMenuExpected =
    "menus 1\n"
    "49 export right\n"
    "menus 2\n"
    "49 more right\n"
    "menus 3\n"
    "menus 0\n"
    "menu csv\n"
    "menus 1\n"
    "49 export left\n"
    "menus 2\n"
    "49 more left\n"
    "menus 3\n"
    "menus 2\n"
    "menus 1\n"
    "focus btn_ok\n"
    "39 btn_ok\n"
    "menus 0\n"
    "menu pin\n"
    "focus __close\n"
    "39 __close\n"
    "closed\n";

class MenuDemoTest : public ZuruvaDemoTest {
 protected:
  ProgramRun Menus(const std::string& backend, const std::string& display = {}) {
    return Demo(backend, display, "xml\\Demo\\Demo.xml", WriteScript("menu.script", kMenuScript));
  }
  // The menu sits at the screen's right edge (480 wide), its sub-menu left
  // of it, and the third level left of that.
  void ExpectMenusShown() {
    const Surface shot = LoadPng(Shot("menus.png"));
    ASSERT_EQ(cairo_surface_status(shot.get()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(Pixel(shot.get(), 470, 109), 0xd0d4dcu) << "the hot item of the menu";
    EXPECT_EQ(Pixel(shot.get(), 330, 169), 0xd0d4dcu) << "the hot item of the sub-menu";
    EXPECT_EQ(Pixel(shot.get(), 190, 180), 0xffffffu) << "the third level";
  }
};

TEST_F(MenuDemoTest, TracksMenusOnTheHeadlessDesktop) {
  const ProgramRun run = Menus("headless");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, kMenuExpected);
  ExpectMenusShown();
}

TEST_F(MenuDemoTest, TracksTheSameMenusUnderX) {
  std::string why;
  auto server = vq::win::x11::XvfbServer::start(vq::win::x11::XvfbServer::Options{480, 320, {}}, &why);
  if (!server)
    VQ_SKIP_MISSING_TOOL() << "no X server: " << why;
  const ProgramRun run = Menus("x11", server->display());
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, kMenuExpected);
  ExpectMenusShown();
}

// Typing into a search box: Russian and Chinese text (on X through the
// input method's lookup of keys that the keymap lacks), then Return.
constexpr const char* kSearchScript = R"(click search
type Привет 中文
shot {dir}/typed.png
key return
)";

constexpr const char* kSearchExpected =
    "focus search\n"
    "43 search Привет 中文\n";

class SearchDemoTest : public ZuruvaDemoTest {
 protected:
  ProgramRun Search(const std::string& backend, const std::string& display = {}) {
    return Demo(backend, display, "xml\\Demo\\Search.xml", WriteScript("search.script", kSearchScript));
  }
  // The window is at (20, 20); the box spans x 37-343 and y 37-67 of the
  // screen. Its text is dark grey and its caret blue.
  void ExpectTextAndCaretShown() {
    const Surface shot = LoadPng(Shot("typed.png"));
    ASSERT_EQ(cairo_surface_status(shot.get()), CAIRO_STATUS_SUCCESS);
    int text = 0;
    int caret_x = -1;
    for (int y = 40; y < 65; ++y) {
      for (int x = 40; x < 340; ++x) {
        const uint32_t p = Pixel(shot.get(), x, y);
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        text += r < 0x90 && r == g && g == b;
        if (p == 0x2a6fdbu)
          caret_x = std::max(caret_x, x);
      }
    }
    EXPECT_GT(text, 50) << "the typed text";
    EXPECT_GT(caret_x, 120) << "the caret after the text";
  }
};

TEST_F(SearchDemoTest, TypesIntoASearchBoxOnTheHeadlessDesktop) {
  const ProgramRun run = Search("headless");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, kSearchExpected);
  ExpectTextAndCaretShown();
}

TEST_F(SearchDemoTest, TypesRussianAndChineseThroughTheInputMethodUnderX) {
  std::string why;
  auto server = vq::win::x11::XvfbServer::start(vq::win::x11::XvfbServer::Options{480, 320, {}}, &why);
  if (!server)
    VQ_SKIP_MISSING_TOOL() << "no X server: " << why;
  const ProgramRun run = Search("x11", server->display());
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, kSearchExpected);
  ExpectTextAndCaretShown();
}

// The gallery: every kind of control on one window. A pick in the combo's
// drop-down, a tree node three levels deep clicked, a word selected by a
// double click and pasted into the other edit with the middle button (the
// desktop's selection: X's PRIMARY under X, the process's own headless).
constexpr const char* kGalleryScript = R"(shot {dir}/gallery.png
click combo
click combo_fat
click node_photos
doubleclick edit_a
middleclick edit_b
shot {dir}/pasted.png
click __close
)";

constexpr const char* kGalleryExpected =
    "rows rows 0-3\n"
    "rows tile_rows 0-7\n"
    "focus combo\n"
    "39 combo\n"
    "focus combo\n"  // back from its closed drop-down
    "40 combo\n"
    "40 combo\n"
    "focus node_photos\n"
    "39 node_photos\n"
    "40 node_photos\n"
    "40 tree\n"
    "focus edit_a\n"
    "focus edit_b\n"
    "focus __close\n"
    "39 __close\n"
    "closed\n";

struct Area {
  int left;
  int top;
  int right;
  int bottom;
};

// The dark grey pixels of text in an area of a screenshot.
int Ink(cairo_surface_t* s, Area a) {
  int ink = 0;
  for (int y = a.top; y < a.bottom; ++y) {
    for (int x = a.left; x < a.right; ++x) {
      const uint32_t p = Pixel(s, x, y);
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      ink += r < 0x90 && r == g && g == b;
    }
  }
  return ink;
}

class GalleryDemoTest : public ZuruvaDemoTest {
 protected:
  ProgramRun Gallery(const std::string& backend, const std::string& display = {}, const std::string& lang = "en-US") {
    return RunProgram({ZURUVA_DEMO_PATH, "--backend", backend, "--skin", zuruva::testing::TestSkinDir(), "--layout",
                       "xml\\Demo\\Gallery.xml", "--script", WriteScript("gallery.script", kGalleryScript), "--screen",
                       "800x600", "--lang", lang},
                      display);
  }
  // Screen points: the window is at (20, 20).
  void ExpectGalleryShown() {
    const Surface gallery = LoadPng(Shot("gallery.png"));
    const Surface pasted = LoadPng(Shot("pasted.png"));
    ASSERT_EQ(cairo_surface_status(gallery.get()), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_surface_status(pasted.get()), CAIRO_STATUS_SUCCESS);
    const struct {
      const char* what;
      int x;
      int y;
      uint32_t color;
    } probes[] = {
        {"the caption band", 300, 36, 0x2a6fdb},          {"the OK button", 50, 70, 0x2a6fdb},
        {"the progress bar's value", 560, 157, 0x2a6fdb}, {"a tile", 300, 395, 0x333333},
        {"an odd virtual row", 445, 395, 0xf2f5fa},       {"an odd virtual tile", 695, 338, 0xf2f5fa},
    };
    for (const auto& p : probes) {
      SCOPED_TRACE(p.what);
      EXPECT_EQ(Pixel(gallery.get(), p.x, p.y), p.color);
    }
    EXPECT_GT(Ink(gallery.get(), {70, 200, 150, 216}), 20) << "the third level of the tree";
    EXPECT_EQ(Ink(gallery.get(), {222, 110, 380, 130}), 0) << "the second edit is empty";
    EXPECT_GT(Ink(pasted.get(), {222, 110, 380, 130}), 20) << "the word pasted into it";
    EXPECT_GT(Ink(pasted.get(), {536, 110, 676, 130}), 20) << "the item picked in the combo";
    EXPECT_EQ(Pixel(pasted.get(), 190, 232), 0xd0d4dcu) << "the selected tree node";
  }
};

TEST_F(GalleryDemoTest, EveryControlShowsAndAnswersOnTheHeadlessDesktop) {
  const ProgramRun run = Gallery("headless");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, kGalleryExpected);
  ExpectGalleryShown();
}

// The texts of another language change no place a user points at.
TEST_F(GalleryDemoTest, EveryControlAnswersTheSameInChineseAndRussian) {
  for (const char* lang : {"zh-CN", "ru-RU"}) {
    SCOPED_TRACE(lang);
    const ProgramRun run = Gallery("headless", {}, lang);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, kGalleryExpected);
    ExpectGalleryShown();
  }
}

TEST_F(GalleryDemoTest, EveryControlShowsAndAnswersTheSameUnderX) {
  std::string why;
  auto server = vq::win::x11::XvfbServer::start(vq::win::x11::XvfbServer::Options{800, 600, {}}, &why);
  if (!server)
    VQ_SKIP_MISSING_TOOL() << "no X server: " << why;
  const ProgramRun run = Gallery("x11", server->display());
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, kGalleryExpected);
  ExpectGalleryShown();
}

}  // namespace
