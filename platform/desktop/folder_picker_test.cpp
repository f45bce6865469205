#include "platform/desktop/folder_picker.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "platform/folders/scoped_env_test_support.h"
#include "platform/folders/scoped_temp_folder_test_support.h"
#include "platform/process/missing_tool_test_support.h"

namespace vq::platform {
namespace {

using namespace std::chrono_literals;

constexpr char kDbusDaemon[] = "/usr/bin/dbus-daemon";
constexpr auto kDeadline = 20s;

// A private session bus, killed with the test.
class PrivateBus {
 public:
  bool Start(const std::string& folder) {
    const std::string config = folder + "/bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << folder
                          << "</listen><auth>EXTERNAL</auth><policy context='default'><allow send_destination='*'/>"
                             "<allow receive_sender='*'/><allow own='*'/></policy></busconfig>\n";
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
      return false;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent)
        _exit(1);
      dup2(fds[1], STDOUT_FILENO);
      const std::string config_arg = "--config-file=" + config;
      execl(kDbusDaemon, kDbusDaemon, config_arg.c_str(), "--nofork", "--print-address", nullptr);
      _exit(127);
    }
    close(fds[1]);
    // The address is the first line.
    char c = 0;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
      address_ += c;
    close(fds[0]);
    return !address_.empty();
  }
  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  ~PrivateBus() { Kill(); }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// What a FileChooser.OpenFile call carried.
struct SeenCall {
  std::string parent;
  std::string title;
  bool directory = false;
  bool modal = false;
  std::string current_folder;
};

// The portal's file chooser, answering every OpenFile at once with a
// Response of `response` and `uris`.
class FakePortal {
 public:
  FakePortal(const std::string& address, uint32_t response, std::vector<std::string> uris)
      : response_(response), uris_(std::move(uris)) {
    DBusError error;
    dbus_error_init(&error);
    bus_ = dbus_connection_open_private(address.c_str(), &error);
    if (bus_ != nullptr && dbus_bus_register(bus_, &error) &&
        dbus_bus_request_name(bus_, "org.freedesktop.portal.Desktop", 0, &error) ==
            DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
      thread_ = std::thread([this] { Serve(); });
    dbus_error_free(&error);
  }
  ~FakePortal() {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    if (bus_ != nullptr) {
      dbus_connection_close(bus_);
      dbus_connection_unref(bus_);
    }
  }
  bool ok() const { return thread_.joinable(); }
  std::vector<SeenCall> calls() {
    std::lock_guard held(mu_);
    return calls_;
  }

 private:
  void Serve() {
    while (!stop_ && dbus_connection_read_write(bus_, 20)) {
      while (DBusMessage* m = dbus_connection_pop_message(bus_)) {
        if (dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile"))
          Answer(m);
        dbus_message_unref(m);
      }
    }
  }

  static std::string Text(DBusMessageIter* it) {
    const char* text = nullptr;
    dbus_message_iter_get_basic(it, &text);
    return text;
  }

  void Answer(DBusMessage* call) {
    SeenCall seen;
    std::string token;
    DBusMessageIter args;
    DBusMessageIter dict;
    dbus_message_iter_init(call, &args);
    seen.parent = Text(&args);
    dbus_message_iter_next(&args);
    seen.title = Text(&args);
    dbus_message_iter_next(&args);
    for (dbus_message_iter_recurse(&args, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&dict)) {
      DBusMessageIter entry;
      DBusMessageIter value;
      dbus_message_iter_recurse(&dict, &entry);
      const std::string key = Text(&entry);
      dbus_message_iter_next(&entry);
      dbus_message_iter_recurse(&entry, &value);
      dbus_bool_t flag = FALSE;
      if (key == "handle_token") {
        token = Text(&value);
      } else if (key == "directory" || key == "modal") {
        dbus_message_iter_get_basic(&value, &flag);
        (key == "directory" ? seen.directory : seen.modal) = flag != FALSE;
      } else if (key == "current_folder") {
        DBusMessageIter bytes;
        const char* data = nullptr;
        int length = 0;
        dbus_message_iter_recurse(&value, &bytes);
        dbus_message_iter_get_fixed_array(&bytes, &data, &length);
        seen.current_folder.assign(data, static_cast<size_t>(length));
      }
    }
    {
      std::lock_guard held(mu_);
      calls_.push_back(seen);
    }
    std::string sender = dbus_message_get_sender(call) + 1;
    for (char& c : sender)
      c = c == '.' ? '_' : c;
    const std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    const char* handle = path.c_str();
    DBusMessage* reply = dbus_message_new_method_return(call);
    dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID);
    dbus_connection_send(bus_, reply, nullptr);
    dbus_message_unref(reply);
    SendResponse(path);
  }

  void SendResponse(const std::string& path) {
    DBusMessage* signal = dbus_message_new_signal(path.c_str(), "org.freedesktop.portal.Request", "Response");
    DBusMessageIter args;
    DBusMessageIter results;
    DBusMessageIter entry;
    DBusMessageIter variant;
    DBusMessageIter list;
    const char* key = "uris";
    dbus_message_iter_init_append(signal, &args);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &response_);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &results);
    dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &list);
    for (const std::string& uri : uris_) {
      const char* text = uri.c_str();
      dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &text);
    }
    dbus_message_iter_close_container(&variant, &list);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&results, &entry);
    dbus_message_iter_close_container(&args, &results);
    dbus_connection_send(bus_, signal, nullptr);
    dbus_connection_flush(bus_);
    dbus_message_unref(signal);
  }

  DBusConnection* bus_ = nullptr;
  uint32_t response_;
  std::vector<std::string> uris_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<SeenCall> calls_;
  std::thread thread_;
};

class FolderPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kDbusDaemon, X_OK) != 0)
      VQ_SKIP_MISSING_TOOL() << "needs " << kDbusDaemon << " (dbus-daemon)";
    ASSERT_TRUE(bus_.Start(temp_.path())) << "the private bus did not start";
  }

  // A picker's answer within the deadline; a picker still waiting then is
  // freed by ending the bus.
  FolderPickResult PickWithDeadline(FolderPicker& picker, const FolderPickRequest& request) {
    std::future<FolderPickResult> answer = std::async(std::launch::async, [&] { return picker.pick(request); });
    if (answer.wait_for(kDeadline) != std::future_status::ready) {
      ADD_FAILURE() << "the picker did not answer within the deadline";
      bus_.Kill();
    }
    return answer.get();
  }

  // A zenity stand-in that records its arguments and answers with `body`.
  std::string StubZenity(const std::string& body) {
    const std::string path = temp_ / "zenity";
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << (temp_ / "zenity.args")
                        << "\n"
                        << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
  }

  ScopedTempFolder temp_;
  PrivateBus bus_;
  ScopedEnv env_;
};

TEST_F(FolderPickerTest, ThePortalAsksForAFolderAndGivesItsPath) {
  struct Case {
    const char* name;
    uint32_t response;
    std::vector<std::string> uris;
    FolderPickStatus status;
    std::string folder;
  };
  const Case cases[] = {
      {"chosen, escapes decoded",
       0,
       {"file:///data/My%20Folder/%D0%BF"},
       FolderPickStatus::chosen,
       "/data/My Folder/п"},
      {"cancelled", 1, {}, FolderPickStatus::cancelled, ""},
      {"the portal failed", 2, {}, FolderPickStatus::unavailable, ""},
      {"not a local folder", 0, {"sftp://host/data"}, FolderPickStatus::unavailable, ""},
      {"no URI at all", 0, {}, FolderPickStatus::unavailable, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePortal portal(bus_.address(), c.response, c.uris);
    ASSERT_TRUE(portal.ok());
    const FolderPickResult result =
        PickWithDeadline(*make_portal_folder_picker(bus_.address()), {"Select folder", "/home/someone", "x11:1e00005"});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.folder, c.folder);
    const std::vector<SeenCall> calls = portal.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].title, "Select folder");
    EXPECT_EQ(calls[0].parent, "x11:1e00005");
    EXPECT_TRUE(calls[0].directory);
    EXPECT_TRUE(calls[0].modal);
    EXPECT_EQ(calls[0].current_folder, std::string("/home/someone", 14)) << "with its terminating zero";
  }
}

TEST_F(FolderPickerTest, WithoutAPortalTheDesktopPickerAsksZenity) {
  const FolderPickResult none = PickWithDeadline(*make_portal_folder_picker(bus_.address()), {"Select folder", "", ""});
  EXPECT_EQ(none.status, FolderPickStatus::unavailable) << "nobody owns the portal's name";

  StubZenity("echo '/home/someone/Chosen Folder'");
  env_.set("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str());
  env_.set("PATH", temp_.path().c_str());
  const FolderPickResult chosen = PickWithDeadline(*make_desktop_folder_picker(), {"Выбор папки", "/start", ""});
  EXPECT_EQ(chosen.status, FolderPickStatus::chosen);
  EXPECT_EQ(chosen.folder, "/home/someone/Chosen Folder");
  EXPECT_EQ(read_whole_file(temp_ / "zenity.args"),
            "--file-selection\n--directory\n--title=Выбор папки\n--filename=/start/\n");

  // A user who cancelled the portal's chooser is not asked again.
  FakePortal portal(bus_.address(), 1, {});
  ASSERT_TRUE(portal.ok());
  std::remove((temp_ / "zenity.args").c_str());
  EXPECT_EQ(PickWithDeadline(*make_desktop_folder_picker(), {"t", "", ""}).status, FolderPickStatus::cancelled);
  EXPECT_FALSE(std::ifstream(temp_ / "zenity.args").good());
}

TEST_F(FolderPickerTest, ZenitysAnswersBecomeResults) {
  struct Case {
    const char* name;
    std::string body;
    FolderPickStatus status;
    std::string folder;
  };
  const Case cases[] = {
      {"chosen", "echo /srv/data", FolderPickStatus::chosen, "/srv/data"},
      {"cancelled", "exit 1", FolderPickStatus::cancelled, ""},
      {"timed out", "exit 5", FolderPickStatus::unavailable, ""},
      {"a relative path", "echo data", FolderPickStatus::unavailable, ""},
      {"two lines", "printf '/a\\n/b\\n'", FolderPickStatus::unavailable, ""},
      {"killed", "kill -9 $$", FolderPickStatus::unavailable, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FolderPickResult result = PickWithDeadline(*make_zenity_folder_picker(StubZenity(c.body)), {"T", "", ""});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.folder, c.folder);
  }
  EXPECT_EQ(read_whole_file(temp_ / "zenity.args"), "--file-selection\n--directory\n--title=T\n")
      << "no start folder, no --filename";
  EXPECT_EQ(PickWithDeadline(*make_zenity_folder_picker(temp_ / "missing"), {"T", "", ""}).status,
            FolderPickStatus::unavailable);
}

// zenity as it treats its title: outside ASCII it is refused (exit 255)
// unless the locale's character set is UTF-8. The stand-in records the
// locale variables it got and its character set.
constexpr char kStrictZenity[] =
    "env | grep -E '^(LC_ALL|LC_CTYPE|LC_MESSAGES|LANG)=' | sort > \"$0.env\"\n"
    "charmap=$(locale charmap 2>/dev/null)\n"
    "for a in \"$@\"; do\n"
    "  case \"$a\" in --title=*)\n"
    "    if printf '%s' \"$a\" | LC_ALL=C grep -q '[^ -~]' && [ \"$charmap\" != UTF-8 ]; then\n"
    "      echo 'This option is not available. Please see --help for all possible usages.' >&2; exit 255\n"
    "    fi;;\n"
    "  esac\n"
    "done\n"
    "echo \"$charmap\" > \"$0.charmap\"\n"
    "echo /srv/chosen";

TEST_F(FolderPickerTest, ZenityGetsAUtf8CharacterSetInEveryLocale) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> variables;  // null: unset
    std::string locale_seen;                                     // the locale variables zenity got
  };
  const Case cases[] = {
      {"C", {{"LC_ALL", "C"}, {"LC_CTYPE", nullptr}, {"LANG", nullptr}}, "LANG=C\nLC_CTYPE=C.UTF-8\n"},
      {"POSIX in LANG, messages kept",
       {{"LC_ALL", nullptr}, {"LC_CTYPE", nullptr}, {"LANG", "POSIX"}, {"LC_MESSAGES", "POSIX"}},
       "LANG=POSIX\nLC_CTYPE=C.UTF-8\nLC_MESSAGES=POSIX\n"},
      {"nothing set", {{"LC_ALL", nullptr}, {"LC_CTYPE", nullptr}, {"LANG", nullptr}}, "LC_CTYPE=C.UTF-8\n"},
      {"locales this system lacks",
       {{"LC_ALL", nullptr}, {"LC_CTYPE", "zz_ZZ.UTF-8"}, {"LANG", "zz_ZZ.UTF-8"}, {"LC_MESSAGES", "zz_ZZ"}},
       "LANG=C.UTF-8\n"},
      {"already UTF-8 stays as it is",
       {{"LC_ALL", "C.UTF-8"}, {"LC_CTYPE", nullptr}, {"LANG", "ru_RU"}},
       "LANG=ru_RU\nLC_ALL=C.UTF-8\n"},
  };
  const std::string zenity = StubZenity(kStrictZenity);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv locale;
    locale.set("LC_MESSAGES", nullptr);
    for (const auto& [name, value] : c.variables)
      locale.set(name, value);
    const FolderPickResult result = PickWithDeadline(*make_zenity_folder_picker(zenity), {"选择文件夹", "", ""});
    EXPECT_EQ(result.status, FolderPickStatus::chosen);
    EXPECT_EQ(result.folder, "/srv/chosen");
    EXPECT_EQ(read_whole_file(zenity + ".env"), c.locale_seen);
    EXPECT_EQ(read_whole_file(zenity + ".charmap"), "UTF-8\n");
    EXPECT_EQ(read_whole_file(temp_ / "zenity.args"), "--file-selection\n--directory\n--title=选择文件夹\n");
  }
}

TEST_F(FolderPickerTest, AZenityThatCannotShowIsNoChooser) {
  struct Case {
    const char* name;
    std::string body;
    FolderPickStatus status;
    std::string last_arguments;
  };
  const Case cases[] = {
      {"no display", "echo 'Gtk-WARNING **: cannot open display: :99' >&2; exit 1", FolderPickStatus::unavailable,
       "--file-selection\n--directory\n--title=Выбор папки\n"},
      {"a cancel says nothing", "echo 'dconf-WARNING **: failed to commit' >&2; exit 1", FolderPickStatus::cancelled,
       "--file-selection\n--directory\n--title=Выбор папки\n"},
      {"the title refused: asked again without it", "case \"$*\" in *--title=*) exit 255;; esac; echo /srv/x",
       FolderPickStatus::chosen, "--file-selection\n--directory\n"},
      {"refused without a title too", "exit 255", FolderPickStatus::unavailable, "--file-selection\n--directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FolderPickResult result =
        PickWithDeadline(*make_zenity_folder_picker(StubZenity(c.body)), {"Выбор папки", "", ""});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(read_whole_file(temp_ / "zenity.args"), c.last_arguments);
  }
}

TEST(FileUriTest, OnlyLocalFileUrisGiveAPath) {
  struct Case {
    const char* uri;
    const char* path;
  };
  const Case cases[] = {
      {"file:///home/a%20b", "/home/a b"},
      {"file://localhost/srv", "/srv"},
      {"file:///%e4%b8%ad", "/中"},
      {"file://otherhost/srv", ""},
      {"file:relative", ""},
      {"http://host/x", ""},
      {"file:///bad%2", ""},
      {"file:///bad%zz", ""},
      {"file:///nul%00", ""},
      {"file:///a+b%2Bc", "/a+b+c"},
      {"file:///50%25%7a", "/50%z"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(path_from_file_uri(c.uri), c.path);
  }
}

}  // namespace
}  // namespace vq::platform
