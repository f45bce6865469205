#include "platform/shell/file_manager.h"

#include <dbus/dbus.h>

#include <memory>

namespace vq::platform {

namespace {

constexpr char kService[] = "org.freedesktop.FileManager1";
constexpr char kObject[] = "/org/freedesktop/FileManager1";

struct ConnectionCloser {
  void operator()(DBusConnection* c) const {
    dbus_connection_close(c);
    dbus_connection_unref(c);
  }
};
struct MessageUnref {
  void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};

// A private connection of this call: it never disturbs a connection that
// other code of the process shares, and it goes with the call.
std::unique_ptr<DBusConnection, ConnectionCloser> open_bus(const std::string& address) {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* c = nullptr;
  if (address.empty()) {
    c = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
  } else {
    c = dbus_connection_open_private(address.c_str(), &error);
    if (c && !dbus_bus_register(c, &error)) {
      dbus_connection_close(c);
      dbus_connection_unref(c);
      c = nullptr;
    }
  }
  dbus_error_free(&error);
  if (c)
    dbus_connection_set_exit_on_disconnect(c, false);
  return std::unique_ptr<DBusConnection, ConnectionCloser>(c);
}

}  // namespace

std::string file_uri(const std::string& absolute_path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const unsigned char c : absolute_path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 15]);
    }
  }
  return uri;
}

bool show_items_in_file_manager(const std::vector<std::string>& absolute_paths, const std::string& bus_address) {
  if (absolute_paths.empty())
    return false;
  std::vector<std::string> uris;
  for (const std::string& path : absolute_paths) {
    if (path.empty() || path.front() != '/')
      return false;
    uris.push_back(file_uri(path));
  }
  const auto bus = open_bus(bus_address);
  if (!bus)
    return false;
  std::unique_ptr<DBusMessage, MessageUnref> call(
      dbus_message_new_method_call(kService, kObject, kService, "ShowItems"));
  if (!call)
    return false;
  DBusMessageIter args;
  DBusMessageIter array;
  dbus_message_iter_init_append(call.get(), &args);
  if (!dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &array))
    return false;
  for (const std::string& uri : uris) {
    const char* text = uri.c_str();
    if (!dbus_message_iter_append_basic(&array, DBUS_TYPE_STRING, &text)) {
      dbus_message_iter_abandon_container(&args, &array);
      return false;
    }
  }
  const char* startup_id = "";
  if (!dbus_message_iter_close_container(&args, &array) ||
      !dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &startup_id))
    return false;
  DBusError error;
  dbus_error_init(&error);
  std::unique_ptr<DBusMessage, MessageUnref> reply(
      dbus_connection_send_with_reply_and_block(bus.get(), call.get(), kFileManagerReplyMs, &error));
  const bool answered = reply && !dbus_error_is_set(&error);
  dbus_error_free(&error);
  return answered;
}

}  // namespace vq::platform
