#include "platform/shell/file_manager.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/child_process_test_support.h"

namespace vq::platform {
namespace {

TEST(FileUri, EscapesEverythingButUnreservedCharactersAndSlashes) {
  struct Case {
    const char* path;
    const char* uri;
  };
  const Case cases[] = {
      {"/home/u/a.txt", "file:///home/u/a.txt"},
      {"/tmp/a b/c#d?.txt", "file:///tmp/a%20b/c%23d%3F.txt"},
      {"/tmp/\xE4\xB8\xAD%", "file:///tmp/%E4%B8%AD%25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(file_uri(c.path), c.uri);
  }
}

// A bus of the test's own, and a file manager on it that answers one call.
class FileManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(daemon_.started());
    const std::optional<std::string> address = daemon_.read_line();
    ASSERT_TRUE(address && !address->empty()) << "dbus-daemon gave no address";
    address_ = *address;
  }
  void TearDown() override {
    if (fake_.joinable())
      fake_.join();
  }

  // Serves ShowItems once (or gives up after a few seconds), recording the
  // call's arguments.
  void StartFakeFileManager() {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* c = dbus_connection_open_private(address_.c_str(), &error);
    ASSERT_TRUE(c && dbus_bus_register(c, &error)) << error.message;
    ASSERT_EQ(dbus_bus_request_name(c, "org.freedesktop.FileManager1", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error),
              DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER);
    fake_ = std::thread([this, c] {
      for (int round = 0; round < 100 && !served_; ++round) {
        dbus_connection_read_write(c, 50);
        while (DBusMessage* m = dbus_connection_pop_message(c)) {
          if (dbus_message_is_method_call(m, "org.freedesktop.FileManager1", "ShowItems")) {
            DBusMessageIter args;
            DBusMessageIter array;
            dbus_message_iter_init(m, &args);
            dbus_message_iter_recurse(&args, &array);
            while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRING) {
              const char* uri = nullptr;
              dbus_message_iter_get_basic(&array, &uri);
              uris_.push_back(uri);
              dbus_message_iter_next(&array);
            }
            dbus_message_iter_next(&args);
            const char* startup = nullptr;
            dbus_message_iter_get_basic(&args, &startup);
            startup_id_ = startup;
            DBusMessage* reply = dbus_message_new_method_return(m);
            dbus_connection_send(c, reply, nullptr);
            dbus_connection_flush(c);
            dbus_message_unref(reply);
            served_ = true;
          }
          dbus_message_unref(m);
        }
      }
      dbus_connection_close(c);
      dbus_connection_unref(c);
    });
  }

  testing::ChildProcess daemon_{"/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address"}};
  std::string address_;
  std::thread fake_;
  std::atomic<bool> served_{false};
  std::vector<std::string> uris_;
  std::string startup_id_;
};

TEST_F(FileManagerTest, TheFileManagerIsAskedToShowTheItems) {
  StartFakeFileManager();
  EXPECT_TRUE(show_items_in_file_manager({"/tmp/a b/c.txt"}, address_));
  fake_.join();
  EXPECT_EQ(uris_, std::vector<std::string>{"file:///tmp/a%20b/c.txt"});
  EXPECT_EQ(startup_id_, "");
}

TEST_F(FileManagerTest, NobodyToAskOrNothingSoundToAskFor) {
  EXPECT_FALSE(show_items_in_file_manager({"/tmp/x"}, address_)) << "no file manager on the bus";
  EXPECT_FALSE(show_items_in_file_manager({"/tmp/x"}, "unix:path=/nonexistent/bus")) << "no bus";
  EXPECT_FALSE(show_items_in_file_manager({"relative/x"}, address_));
  EXPECT_FALSE(show_items_in_file_manager({}, address_));
}

}  // namespace
}  // namespace vq::platform
