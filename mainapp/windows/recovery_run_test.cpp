// The progress window's decisions on a scripted engine: what each engine
// answer does to the run (retry, failure, stop, a destination that went),
// and that names and paths from the medium never place a file outside the
// run's folder.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "common/log_capture_test_support.h"
#include "mainapp/foundation/history_db.h"
#include "mainapp/foundation/thread_pool.h"
#include "mainapp/foundation/ui_texts.h"
#include "mainapp/scancore/file_category_table.h"
#include "mainapp/scancore/global_state_manager.h"
#include "mainapp/scancore/kr_logic_manager.h"
#include "mainapp/scancore/main_window_messages.h"
#include "mainapp/windows/main_wnd_test_support.h"
#include "mainapp/windows/recovery_layout.h"
#include "mainapp/windows/recovery_run.h"
#include "mainapp/windows/recovery_start.h"
#include "mainapp/windows/recovery_test_support.h"
#include "mainapp/windows/recv_progress_tips_wnd.h"
#include "mainapp/windows/window_fit.h"
#include "mainapp/windows/window_test_support.h"
#include "platform/compiler/container_warnings.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/text/utf.h"
#include "platform/window/input_injection.h"
#include "platform/window/message_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/pump_test_support.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "zuruva/core/control_base.h"
#include "zuruva/core/lang_table.h"
#include "zuruva/core/window.h"

namespace {

namespace fs = std::filesystem;
using vq::text::from_utf8;
using vq::text::to_utf8;

// One item of the scripted engine: its record and the answers its
// recoveries get, in order (0 success, else the error); after the script
// every recovery succeeds.
struct FakeItem {
  std::u16string name;
  std::u16string path;
  uint64_t size = 4;
  std::deque<int> answers;
  std::function<void()> during;  // runs on RECV before the answer
  bool own_path = true;          // the row's path is known
  uint32_t group = 1;            // the row's status group
  int recoveries = 0;
  int position = 0;  // in the engine's list
};

class ScriptedEngine {
 public:
  ScriptedEngine() : saved_(g_EngineApi) {
    current_ = this;
    g_EngineApi.recover_item = &Recover;
    g_EngineApi.item_name = &Name;
    g_EngineApi.item_size = &Size;
    g_EngineApi.item_path = &Path;
    // The previewer starts only for an engine that can say where files lie.
    g_EngineApi.item_extents_json = &Extents;
  }
  ~ScriptedEngine() {
    g_EngineApi = saved_;
    current_ = nullptr;
  }
  ScriptedEngine(const ScriptedEngine&) = delete;
  ScriptedEngine& operator=(const ScriptedEngine&) = delete;

  std::deque<FakeItem> items;  // stable addresses
  // The positions of the items recovered, one per recovery, in order.
  std::vector<int> Order() {
    std::lock_guard lock(lock_);
    return order_;
  }
  // The rows of the items, all on one volume, with their own paths.
  UIItemList Rows() {
    UIItemList rows;
    for (FakeItem& item : items) {
      auto row = std::make_shared<UIItemInfo>();
      row->SetName(item.name);
      row->key.volume = reinterpret_cast<uintptr_t>(&volume_);
      row->key.context = reinterpret_cast<uintptr_t>(&item);
      row->key.group = item.group;
      row->path_known = item.own_path;
      row->size = item.size;
      rows.push_back(row);
    }
    return rows;
  }

 private:
  static FakeItem& Item(void* context) { return *static_cast<FakeItem*>(context); }
  static bool Recover(volume_handle*, void* context, const char16_t* destination) {
    FakeItem& item = Item(context);
    int answer = 0;
    {
      std::lock_guard lock(current_->lock_);
      ++item.recoveries;
      current_->order_.push_back(item.position);
      if (!item.answers.empty()) {
        answer = item.answers.front();
        item.answers.pop_front();
      }
    }
    if (item.during)
      item.during();
    if (answer == 0) {
      // As the engine: never in place of an existing file.
      FILE* file = std::fopen(to_utf8(destination).c_str(), "wx");
      if (file == nullptr) {
        answer = errno;
      } else {
        std::fputs(("item " + std::to_string(item.position)).c_str(), file);
        std::fclose(file);
      }
    }
    KrLogicManager::GetInstance().PostRecoveryProgress(kRecoveryEventBegin, 0);
    KrLogicManager::GetInstance().PostRecoveryProgress(kRecoveryEventComplete, answer);
    return answer == 0;
  }
  static int Extents(volume_handle*, void*, char*, uint32_t) { return 0; }
  static const char16_t* Name(void* context) { return Item(context).name.c_str(); }
  static uint64_t Size(void* context) { return Item(context).size; }
  static int Path(volume_handle*, void* context, char16_t* buffer, int count) {
    const std::u16string& path = Item(context).path;
    if (buffer == nullptr || path.empty())
      return 0;
    if (path.size() < static_cast<size_t>(count))
      std::copy(path.c_str(), path.c_str() + path.size() + 1, buffer);
    return static_cast<int>(path.size() + 1);
  }

  static ScriptedEngine* current_;
  EngineApi saved_;
  std::mutex lock_;
  std::vector<int> order_;
  int volume_ = 0;
};
ScriptedEngine* ScriptedEngine::current_ = nullptr;

// The history rows written after the row `last`: their statuses.
std::vector<int> HistoryStatusesAfter(int64_t last) {
  SQLite::Database db(RecoveryDBAdpter::DatabasePath());
  SQLite::Statement query(db, "select status from RecoveryHistory where id > ? order by id");
  query.bind(1, static_cast<int64_t>(last));
  std::vector<int> statuses;
  while (query.executeStep())
    statuses.push_back(query.getColumn(0).getInt());
  return statuses;
}

int64_t LastHistoryId() {
  if (!fs::exists(RecoveryDBAdpter::DatabasePath()))
    return 0;
  SQLite::Database db(RecoveryDBAdpter::DatabasePath());
  return db.tableExists("RecoveryHistory")
             ? db.execAndGet("select coalesce(max(id), 0) from RecoveryHistory").getInt64()
             : 0;
}

// On RECV, inside the engine's recovery of a file: waits (at most 20 s)
// until the user's stop reaches the recovery's controller, waking the UI
// thread meanwhile so that its idle steps run. Whether it did.
bool WaitForTheStop(uint32_t ui) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!KrLogicManager::GetInstance().GetRecoveryController()->is_cancelled() &&
         std::chrono::steady_clock::now() < deadline) {
    vq::win::post_thread_message(ui, vq::win::WM_NULL, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return KrLogicManager::GetInstance().GetRecoveryController()->is_cancelled();
}

class RecoveryProgressScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)vq::testing::RecoveryTestDataHome();
    ASSERT_TRUE(KrLogicManager::GetInstance().CreateControllers());
    ThreadPool::StartAll();
    GlobalStateManager::GetInstance().SetRecvPathType(kRecvKeepStructure);
    destination_ = out_.path() + "/Zel Recovery20260101000000/";
    // Every update of the labels is due: each file's texts are seen.
    SetProgressClockForTesting(vq::testing::SteppingClock());
    SetProgressTextsObserverForTesting([this](const std::u16string& counts, const std::u16string&) {
      texts_.push_back(to_utf8(counts));
      if (on_texts_)
        on_texts_(texts_.back());
    });
  }
  void TearDown() override {
    SetProgressTextsObserverForTesting(nullptr);
    SetProgressClockForTesting(nullptr);
    ThreadPool::StopAll();
    GlobalStateManager::GetInstance().SetRecvPathType(kRecvKeepStructure);
  }
  FakeItem& Add(std::u16string name, std::u16string path, std::deque<int> answers = {}) {
    FakeItem& item = engine_.items.emplace_back();
    item.position = static_cast<int>(engine_.items.size()) - 1;
    item.name = std::move(name);
    item.path = std::move(path);
    item.answers = std::move(answers);
    return item;
  }
  // Runs the window on the engine's items; the history rows' statuses.
  std::vector<int> Run() {
    int64_t last = LastHistoryId();
    const size_t glance = vq::testing::GlanceRuns().size();
    vq::testing::RunModalWithDeadline(
        [&] { outcome_ = ShowRecvProgressTips(vq::win::Hwnd{}, from_utf8(destination_), engine_.Rows()); },
        "the run to end");
    previewer_ = vq::testing::NextGlanceRun(glance);
    SQLite::Database db(RecoveryDBAdpter::DatabasePath());
    SQLite::Statement query(db, "select status, full_path from RecoveryHistory where id > ? order by id");
    query.bind(1, static_cast<int64_t>(last));
    std::vector<int> statuses;
    paths_.clear();
    while (query.executeStep()) {
      statuses.push_back(query.getColumn(0).getInt());
      paths_.push_back(query.getColumn(1).getString());
    }
    return statuses;
  }
  // Every file written, relative to the temporary folder.
  std::vector<std::string> Written() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(out_.path()))
      if (entry.is_regular_file())
        files.push_back(fs::relative(entry.path(), out_.path()).string());
    std::sort(files.begin(), files.end());
    return files;
  }

  vq::testing::ProductSkinSession skin_{0};
  vq::platform::ScopedTempFolder out_;
  ScriptedEngine engine_;
  static std::string Content(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  std::string destination_;
  std::optional<RecoveryOutcome> outcome_;  // by Run
  std::string previewer_;
  std::vector<std::string> paths_;  // the history rows' paths, by Run
  std::vector<std::string> texts_;  // the counts the labels got
  std::function<void(const std::string& counts)> on_texts_;
};

TEST_F(RecoveryProgressScriptTest, EngineAnswersDecideRetriesAndRows) {
  struct Case {
    const char* name;
    std::vector<std::deque<int>> answers;  // one script per file
    std::vector<int> rows;
    std::vector<std::string> written;
    RecoveryOutcome outcome;
  };
  const Case cases[] = {
      {"no such file, then success: one retry in the run's own folder", {{2, 0}}, {1}, {"R/f0.txt"}, {1, 1, 0, false}},
      {"any other error: failed, the next file goes on", {{5}, {0}}, {2, 1}, {"R/C/Docs/f1.txt"}, {2, 1, 1, false}},
      {"no such file twice: one failed row", {{2, 2}}, {2}, {}, {1, 0, 1, false}},
      {"the destination full: failed, and said why", {{28}, {0}}, {2, 1}, {"R/C/Docs/f1.txt"}, {2, 1, 1, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_.items.clear();
    fs::remove_all(destination_);
    for (size_t i = 0; i < c.answers.size(); ++i) {
      const std::u16string name = u"f" + from_utf8(std::to_string(i)) + u".txt";
      Add(name, u"C:\\Docs\\" + name, c.answers[i]);
    }
    EXPECT_EQ(Run(), c.rows);
    std::vector<std::string> written;
    // GCC 12 at -O3 sees std::string's copy pass a bound its own size check rules out.
    VQ_CONTAINER_WARNINGS_OFF
    for (const std::string& file : Written())
      written.push_back("R" + file.substr(file.find('/')));
    VQ_CONTAINER_WARNINGS_ON
    EXPECT_EQ(written, c.written);
    ASSERT_TRUE(outcome_);
    EXPECT_EQ(outcome_->total, c.outcome.total);
    EXPECT_EQ(outcome_->recovered, c.outcome.recovered);
    EXPECT_EQ(outcome_->failed, c.outcome.failed);
    EXPECT_EQ(outcome_->out_of_space, c.outcome.out_of_space);
  }
}

TEST_F(RecoveryProgressScriptTest, AStopDuringTheSecondOfFiveFilesEndsTheRun) {
  for (int i = 0; i < 5; ++i)
    Add(u"s" + from_utf8(std::to_string(i)) + u".txt", u"C:\\s.txt");
  // The user confirms the stop while the second file is recovered: the
  // engine then sees its controller cancelled.
  std::atomic<bool> stop_wanted{false};
  const uint32_t ui = vq::win::get_current_thread_id();
  engine_.items[1].during = [&stop_wanted, ui] {
    stop_wanted = true;
    WaitForTheStop(ui);
  };
  engine_.items[1].answers = {125};
  // The user closes the window (Alt+F4): it asks instead; then presses the
  // confirmation's Stop.
  bool closed = false;
  bool asked = false;
  bool stopped = false;
  const uint64_t hook = vq::win::add_idle_hook([&] {
    const vq::win::Hwnd window = vq::win::find_window(kRecoveryProgressWindowClass, nullptr);
    if (!stop_wanted || !window || stopped)
      return false;
    if (!closed) {
      closed = true;
      vq::win::post_message(window, vq::win::WM_CLOSE, 0, 0);
      return false;
    }
    auto* pages = dynamic_cast<zuruva::ITabBox*>(vq::testing::FindWindowControl(window, u"progress_tab"));
    asked = pages != nullptr && pages->GetCurSel() == 1;
    if (zuruva::IControl* button = vq::testing::FindWindowControl(window, u"btn_sure_stop_recv"); asked && button) {
      button->SendNotify(zuruva::EVENT_CLICK, 0, 0);
      stopped = true;
    }
    return false;
  });
  EXPECT_EQ(Run(), std::vector<int>{1});
  vq::win::remove_idle_hook(hook);
  EXPECT_TRUE(asked) << "the close did not ask";
  EXPECT_TRUE(stopped);
  for (int i = 2; i < 5; ++i)
    EXPECT_EQ(engine_.items[i].recoveries, 0) << "file " << i << " was tried";
  EXPECT_NE(previewer_.find("--all=5"), std::string::npos) << previewer_;
  EXPECT_NE(previewer_.find("--cancel=4"), std::string::npos) << previewer_;
}

TEST_F(RecoveryProgressScriptTest, TheKeyboardAloneAsksContinuesAndStops) {
  using namespace vq::win;
  Add(u"k0.txt", u"C:\\k0.txt", {125});
  Add(u"k1.txt", u"C:\\k1.txt");
  // The first file stays in flight until the user stops the run.
  const uint32_t ui = get_current_thread_id();
  engine_.items[0].during = [ui] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!KrLogicManager::GetInstance().GetRecoveryController()->is_cancelled() &&
           std::chrono::steady_clock::now() < deadline) {
      post_thread_message(ui, WM_NULL, 0, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  struct Press {
    uint32_t vk;  // 0: none, the window as it opened
    bool shift;
    const char16_t* page;   // shown afterwards
    const char16_t* focus;  // focused afterwards
  };
  const Press presses[] = {
      {0, false, u"progress", u"btn_stop_recv"},
      {VK_TAB, false, u"progress", u"btn_close"},
      {VK_TAB, false, u"progress", u"btn_stop_recv"},
      {VK_ESCAPE, false, u"sure", u"btn_continue_recv"},  // Escape asks
      {VK_ESCAPE, false, u"progress", u"btn_stop_recv"},  // and on the question continues
      {VK_RETURN, false, u"sure", u"btn_continue_recv"},
      {VK_TAB, false, u"sure", u"btn_sure_stop_recv"},
      {VK_TAB, false, u"sure", u"btn_close"},  // past the hidden page's Stop
      {VK_TAB, true, u"sure", u"btn_sure_stop_recv"},
      {VK_TAB, true, u"sure", u"btn_continue_recv"},
      {VK_RETURN, false, u"progress", u"btn_stop_recv"},
      {VK_RETURN, false, u"sure", u"btn_continue_recv"},
      {VK_TAB, false, u"sure", u"btn_sure_stop_recv"},
      {VK_RETURN, false, nullptr, nullptr},  // Stop: the run ends
  };
  size_t next = 0;
  bool pressed = false;  // the press of `next` is made, its outcome not yet seen
  std::vector<std::string> wrong;
  auto& desktop = skin_.desktop();
  const uint64_t hook = add_idle_hook([&] {
    const Hwnd window = find_window(kRecoveryProgressWindowClass, nullptr);
    zuruva::Window* framework = window ? FrameworkWindow(window) : nullptr;
    if (framework == nullptr || next >= std::size(presses))
      return false;
    const Press& p = presses[next];
    if (!pressed) {
      pressed = true;
      if (p.shift)
        desktop.key_down(VK_SHIFT);
      if (p.vk != 0) {
        desktop.key_down(p.vk);
        desktop.key_up(p.vk);
      }
      if (p.shift)
        desktop.key_up(VK_SHIFT);
      return false;
    }
    if (p.page != nullptr) {
      auto* pages = dynamic_cast<zuruva::ITabBox*>(vq::testing::FindWindowControl(window, u"progress_tab"));
      zuruva::IControl* shown = pages != nullptr ? pages->GetItemAt(pages->GetCurSel()) : nullptr;
      zuruva::ControlBase* focus = framework->GetFocusControl();
      const std::u16string page = shown != nullptr ? shown->GetName() : u"";
      const std::u16string focused = focus != nullptr && focus->GetName() != nullptr ? focus->GetName() : u"";
      if (page != p.page || focused != p.focus)
        wrong.push_back("press " + std::to_string(next) + ": " + to_utf8(page) + "/" + to_utf8(focused));
    }
    pressed = false;
    ++next;
    return false;
  });
  const std::vector<int> rows = Run();
  remove_idle_hook(hook);
  EXPECT_EQ(next, std::size(presses)) << "the run ended before the keys were pressed";
  EXPECT_EQ(wrong, std::vector<std::string>{});
  EXPECT_EQ(engine_.items[1].recoveries, 0) << "the second file was tried after Stop";
  EXPECT_EQ(rows, std::vector<int>{});
}

TEST_F(RecoveryProgressScriptTest, ADestinationThatWentEndsTheRun) {
  const std::string destination = destination_;
  Add(u"a.txt", u"C:\\a.txt", {2}).during = [destination] { fs::remove_all(destination); };
  Add(u"b.txt", u"C:\\b.txt");
  const size_t mark = vq::testing::LogCapture::Mark();
  EXPECT_EQ(Run(), std::vector<int>{});
  EXPECT_TRUE(vq::testing::LogCapture::Has(mark, u"RecvProgressTipsWnd::recvError", u"path not exist"));
  EXPECT_EQ(engine_.items[0].recoveries, 1);
  EXPECT_EQ(engine_.items[1].recoveries, 0);
  EXPECT_NE(previewer_.find("--cancel=2"), std::string::npos) << previewer_;
}

TEST_F(RecoveryProgressScriptTest, NamesAndPathsFromTheMediumStayInsideTheRunsFolder) {
  std::u16string deep = u"C:";
  for (int i = 0; i < 300; ++i)
    deep += u"\\d" + from_utf8(std::to_string(i));
  Add(u"..\\..\\x.txt", u"C:\\..\\..\\..\\x.txt");
  Add(u"a/b.txt", u"C:\\a/b\\a/b.txt");
  Add(u"..", u"C:\\..\\..");
  Add(u"", u"");
  Add(u"deep.txt", deep + u"\\deep.txt");
  // A link planted where a folder of the layout goes is not followed.
  vq::platform::ScopedTempFolder outside;
  fs::create_directories(destination_);
  fs::create_directory_symlink(outside.path(), destination_ + "C");
  Add(u"linked.txt", u"C:\\linked.txt");

  EXPECT_EQ(Run(), (std::vector<int>{1, 1, 1, 1, 1, 1}));
  EXPECT_TRUE(fs::is_empty(outside.path()));
  const std::vector<std::string> written = Written();
  ASSERT_EQ(written.size(), 6u);
  const std::string root = fs::path(destination_).parent_path().filename().string() + "/";
  for (const std::string& file : written) {
    SCOPED_TRACE(file);
    EXPECT_EQ(file.rfind(root, 0), 0u);
    EXPECT_EQ(file.find("/../"), std::string::npos);
  }
}

// Keeping the folder structure, a file without its own place goes below
// its status group's folder, what is left of its folder path under that; a
// file with its own place goes to its path alone.
TEST_F(RecoveryProgressScriptTest, KeptStructurePutsFilesWithoutTheirPlaceUnderTheirGroup) {
  SetUiTextLookup(&zuruva::GetLangText);
  const std::string group = to_utf8(FileCategoryTable::GetInstance().GetStatusDisplayText(kGroupDeleted));
  ASSERT_FALSE(group.empty());
  FakeItem& lost = Add(u"a.txt", u"C:\\Docs\\a.txt");
  FakeItem& bare = Add(u"b.txt", u"b.txt");
  for (FakeItem* item : {&lost, &bare}) {
    item->own_path = false;
    item->group = kGroupDeleted;
  }
  Add(u"c.txt", u"C:\\Docs\\c.txt");
  EXPECT_EQ(Run(), (std::vector<int>{1, 1, 1}));
  const std::string run = fs::path(destination_).parent_path().filename().string() + "/";
  std::vector<std::string> expected = {run + group + "/C/Docs/a.txt", run + group + "/b.txt", run + "C/Docs/c.txt"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Written(), expected);
  SetUiTextLookup(nullptr);
}

TEST_F(RecoveryProgressScriptTest, FilesOfOneNameAreNamedInRunOrder) {
  GlobalStateManager::GetInstance().SetRecvPathType(kRecvFlat);
  for (int i = 0; i < 4; ++i)
    Add(u"a.txt", u"C:\\d" + from_utf8(std::to_string(i)) + u"\\a.txt");
  Add(u"b.txt", u"C:\\b.txt");
  EXPECT_EQ(Run(), (std::vector<int>{1, 1, 1, 1, 1}));
  const char* names[] = {"a.txt", "a (2).txt", "a (3).txt", "a (4).txt", "b.txt"};
  ASSERT_EQ(paths_.size(), std::size(names));
  for (size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(paths_[i], destination_ + names[i]);
    EXPECT_EQ(Content(destination_ + names[i]), "item " + std::to_string(i));
  }
}

TEST_F(RecoveryProgressScriptTest, AFailedFileHoldsTheRestUntilTheDecision) {
  struct Case {
    const char* name;
    std::deque<int> answers;  // of the third file
    const char* decision;     // in the error line the UI logs as it decides
    std::vector<int> order;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {"an error: failed, then the next", {5}, ",bretry:0", {0, 1, 2, 3, 4, 5}, {1, 1, 2, 1, 1, 1}},
      {"no such file: the retry comes first", {2, 0}, ",bretry:1", {0, 1, 2, 2, 3, 4, 5}, {1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_.items.clear();
    fs::remove_all(destination_);
    for (int i = 0; i < 6; ++i)
      Add(u"h" + from_utf8(std::to_string(i)) + u".txt", u"C:\\h" + from_utf8(std::to_string(i)) + u".txt");
    engine_.items[2].answers = c.answers;
    const size_t mark = vq::testing::LogCapture::Mark();
    // RECV holds the file after the failed one until the UI has decided.
    std::atomic<bool> decided{false};
    engine_.items[3].during = [&decided, mark, decision = std::string(c.decision)] {
      for (const vq::testing::LogLine& line : vq::testing::LogCapture::LinesSince(mark))
        decided = decided || (line.function == u"RecvProgressTipsWnd::recvError" &&
                              to_utf8(line.message).find(decision) != std::string::npos);
    };
    const size_t before = engine_.Order().size();
    EXPECT_EQ(Run(), c.rows);
    const std::vector<int> all = engine_.Order();
    EXPECT_EQ(std::vector<int>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.order);
    EXPECT_TRUE(decided) << "the next file started before the UI decided";
  }
}

TEST_F(RecoveryProgressScriptTest, AStopCountsTheFilesThatEndedBeforeItWhateverTheUiHasSeen) {
  for (int i = 0; i < 10; ++i)
    Add(u"t" + from_utf8(std::to_string(i)) + u".txt", u"C:\\t.txt");
  // The fourth file stays in flight until the stop; the UI is still at the
  // second file, the completions of the second and third waiting, when the
  // user stops.
  std::atomic<bool> fourth{false};
  engine_.items[3].during = [&fourth] {
    fourth = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!KrLogicManager::GetInstance().GetRecoveryController()->is_cancelled() &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  engine_.items[3].answers = {125};
  bool stopped = false;
  on_texts_ = [&](const std::string& counts) {
    if (counts != "1/10" || stopped)
      return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fourth && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(fourth) << "waited for the fourth file to start";
    const vq::win::Hwnd window = vq::win::find_window(kRecoveryProgressWindowClass, nullptr);
    zuruva::IControl* stop = vq::testing::FindWindowControl(window, u"btn_sure_stop_recv");
    ASSERT_NE(stop, nullptr);
    stopped = true;
    stop->SendNotify(zuruva::EVENT_CLICK, 0, 0);
  };
  EXPECT_EQ(Run(), (std::vector<int>{1, 1, 1}));
  EXPECT_TRUE(stopped);
  EXPECT_EQ(engine_.Order(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_NE(previewer_.find("--all=10"), std::string::npos) << previewer_;
  EXPECT_NE(previewer_.find("--cancel=7"), std::string::npos) << previewer_;
}

TEST_F(RecoveryProgressScriptTest, TheLabelsFollowAtMostEveryFiftyMillisecondsAndShowTheLastFile) {
  for (int i = 0; i < 5; ++i)
    Add(u"l" + from_utf8(std::to_string(i)) + u".txt", u"C:\\l.txt");
  // A clock that stands still: after the first texts no slot comes until
  // the run ends.
  SetProgressClockForTesting([] { return std::chrono::steady_clock::time_point(); });
  EXPECT_EQ(Run(), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(texts_, (std::vector<std::string>{"0/5", "4/5"}));
}

// What the main window says at a run's end: nothing when every file tried
// was recovered; else the counts and the destination, and why when the
// destination filled up.
TEST(RecoveryOutcomeTest, AFailedOrEmptyRunIsSaidWithItsCounts) {
  vq::testing::ProductSkinSession skin{0};
  struct Case {
    const char* name;
    RecoveryOutcome outcome;
    const char16_t* text;
  };
  const Case cases[] = {
      {"all recovered", {3, 3, 0, false}, u""},
      {"stopped after two", {5, 2, 0, false}, u""},
      {"one failed",
       {3, 2, 1, false},
       u"1 of 3 files could not be recovered.\nRecovered: 2. Not tried: 0.\nSaved in: /o/R/"},
      {"the destination full",
       {4, 0, 3, true},
       u"3 of 4 files could not be recovered.\nThe destination ran out of free space.\nRecovered: 0. Not tried: 1.\n"
       u"Saved in: /o/R/"},
      {"stopped before the first ended",
       {4, 0, 0, false},
       u"No file was recovered.\nRecovered: 0. Not tried: 4.\nSaved in: /o/R/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RecoveryOutcomeText(c.outcome, u"/o/R/"), c.text);
  }
}

// Closing the program while a run is under way, over the real main window:
// the run stops as its Stop button stops it, and the process ends only
// once the engine gave the file in flight back and the history is written.
class ClosingDuringRecovery : public vq::testing::MainWndFixture {
 protected:
  void SetUp() override {
    MainWndFixture::SetUp();
    (void)vq::testing::RecoveryTestDataHome();
    ASSERT_TRUE(KrLogicManager::GetInstance().CreateControllers());
    ThreadPool::StartAll();
    GlobalStateManager::GetInstance().SetRecvPathType(kRecvFlat);
    SetProcessEndForTesting([this](int code) {
      ends_.push_back(code);
      ended_ = true;
    });
  }
  void TearDown() override {
    ThreadPool::StopAll();
    MainWndFixture::TearDown();
  }

  ScriptedEngine engine_;
  vq::platform::ScopedTempFolder out_;
  std::atomic<bool> ended_{false};
};

TEST_F(ClosingDuringRecovery, TheRunStopsAsStopStopsItAndTheProgramEndsAfterItsHistory) {
  enum How { kDesktop, kSystem, kDisplayGone, kDestroyedOutside };
  struct Case {
    const char* name;
    How how;
    std::vector<int> ends;
  };
  const Case cases[] = {
      {"the desktop's close (its close button, Alt+F4)", kDesktop, {0}},
      {"the system's request to end (SIGTERM, log-out)", kSystem, {0}},
      {"the display gone (the session ends)", kDisplayGone, {}},
      {"the window destroyed by another program (xdotool windowclose)", kDestroyedOutside, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    engine_.items.clear();
    for (int i = 0; i < 3; ++i) {
      FakeItem& item = engine_.items.emplace_back();
      item.position = i;
      item.name = u"c" + from_utf8(std::to_string(i)) + u".txt";
    }
    // The second file is in flight when the close comes: the engine cuts it
    // short once its controller says so, and answers "cancelled".
    std::atomic<bool> in_flight{false}, cancelled{false}, ended_in_flight{false};
    const uint32_t ui = vq::win::get_current_thread_id();
    engine_.items[1].answers = {125};
    engine_.items[1].during = [&] {
      in_flight = true;
      cancelled = WaitForTheStop(ui);
      ended_in_flight = ended_.load();
    };
    bool closed = false;
    const uint64_t hook = vq::win::add_idle_hook([&] {
      if (!in_flight || closed)
        return false;
      closed = true;
      if (c.how == kDesktop)
        vq::win::post_message(main_, vq::win::WM_SYSCOMMAND, vq::win::SC_CLOSE, 0);
      else if (c.how == kSystem)
        vq::win::post_message(main_, vq::win::WM_CLOSE, kCloseRequestedBySystem, 0);
      else if (c.how == kDestroyedOutside)
        vq::win::inject_native_window_destroyed(main_);
      else
        vq::win::post_quit_message(1);
      return false;
    });
    const int64_t last = LastHistoryId();
    ends_.clear();
    ended_ = false;
    std::optional<RecoveryOutcome> outcome;
    vq::testing::RunModalWithDeadline(
        [&] {
          outcome =
              ShowRecvProgressTips(main_, from_utf8(out_.path() + "/R" + std::to_string(c.how) + "/"), engine_.Rows());
        },
        "the run to end");
    vq::win::remove_idle_hook(hook);
    EXPECT_TRUE(cancelled) << "the file in flight was not cut short";
    EXPECT_FALSE(ended_in_flight) << "the program ended under the engine";
    EXPECT_EQ(ends_, c.ends);
    EXPECT_EQ(HistoryStatusesAfter(last), std::vector<int>{1}) << "the file that ended before the close";
    EXPECT_EQ(engine_.items[2].recoveries, 0) << "a file started after the close";
    EXPECT_EQ(outcome.has_value(), c.how == kDisplayGone) << "nothing more is said when the program ends";
    if (c.how == kDisplayGone) {
      EXPECT_EQ(vq::win::MessageLoop().run_until_idle(), 1) << "the quit goes on to the program's loop";
    }
    destroy_window(main_);
    session_.desktop().pump_until_idle();
  }
}

}  // namespace
