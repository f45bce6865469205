// The folder chooser of the desktop portal: FileChooser.OpenFile with
// "directory" set, answered by a Response signal on the request object.
#include <dbus/dbus.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "platform/desktop/folder_picker.h"

namespace vq::platform {
namespace {

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kFileChooser[] = "org.freedesktop.portal.FileChooser";
constexpr char kRequest[] = "org.freedesktop.portal.Request";
// How long the portal may take to accept the call; the chooser itself then
// stays open as long as the user wants.
constexpr int kCallTimeoutMs = 25000;

struct ConnectionClose {
  void operator()(DBusConnection* c) const {
    dbus_connection_close(c);
    dbus_connection_unref(c);
  }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionClose>;
struct MessageUnref {
  void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

class ScopedError {
 public:
  ScopedError() { dbus_error_init(&error_); }
  ~ScopedError() { dbus_error_free(&error_); }
  ScopedError(const ScopedError&) = delete;
  ScopedError& operator=(const ScopedError&) = delete;
  DBusError* get() { return &error_; }

 private:
  DBusError error_;
};

// The session bus of the environment, or the user's bus socket of the
// runtime folder; never an autolaunched bus, which could prompt on the
// display.
std::string session_bus_address() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != 0)
    return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == 0)
    return {};
  const std::string socket = std::string(runtime) + "/bus";
  return ::access(socket.c_str(), F_OK) == 0 ? "unix:path=" + socket : std::string();
}

Connection connect(const std::string& given) {
  const std::string address = given.empty() ? session_bus_address() : given;
  if (address.empty())
    return nullptr;
  ScopedError error;
  DBusConnection* c = dbus_connection_open_private(address.c_str(), error.get());
  if (c == nullptr)
    return nullptr;
  dbus_connection_set_exit_on_disconnect(c, FALSE);
  Connection owned(c);
  if (!dbus_bus_register(c, error.get()))
    return nullptr;
  return owned;
}

// A token unique to this process and call, for the request's object path.
std::string new_token() {
  static std::atomic<unsigned> next{0};
  return "vq" + std::to_string(::getpid()) + "_" + std::to_string(next++);
}

// Where the portal puts the request of `token`: the caller's unique name
// without ':' and with '.' as '_'.
std::string request_path(DBusConnection* c, const std::string& token) {
  std::string sender = dbus_bus_get_unique_name(c);
  if (!sender.empty() && sender.front() == ':')
    sender.erase(0, 1);
  for (char& ch : sender) {
    if (ch == '.')
      ch = '_';
  }
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

void add_entry(DBusMessageIter* dict, const char* key, int type, const void* value) {
  DBusMessageIter entry;
  DBusMessageIter variant;
  const char signature[2] = {static_cast<char>(type), 0};
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
  dbus_message_iter_append_basic(&variant, type, value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

// "current_folder" is a byte string with its terminating zero.
void add_folder_entry(DBusMessageIter* dict, const std::string& folder) {
  DBusMessageIter entry;
  DBusMessageIter variant;
  DBusMessageIter bytes;
  const char* key = "current_folder";
  const char* data = folder.c_str();
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "ay", &variant);
  dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "y", &bytes);
  dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, static_cast<int>(folder.size() + 1));
  dbus_message_iter_close_container(&variant, &bytes);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

Message open_file_call(const FolderPickRequest& request, const std::string& token) {
  Message call(dbus_message_new_method_call(kPortalName, kPortalPath, kFileChooser, "OpenFile"));
  if (!call)
    return nullptr;
  DBusMessageIter args;
  DBusMessageIter dict;
  const char* parent = request.parent_window.c_str();
  const char* title = request.title.c_str();
  const char* token_text = token.c_str();
  const dbus_bool_t yes = TRUE;
  dbus_message_iter_init_append(call.get(), &args);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parent);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &title);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
  add_entry(&dict, "handle_token", DBUS_TYPE_STRING, &token_text);
  add_entry(&dict, "directory", DBUS_TYPE_BOOLEAN, &yes);
  add_entry(&dict, "modal", DBUS_TYPE_BOOLEAN, &yes);
  if (!request.start_folder.empty())
    add_folder_entry(&dict, request.start_folder);
  dbus_message_iter_close_container(&args, &dict);
  return call;
}

// The first URI of the results' "uris" ("a{sv}" with "as" inside).
std::string first_uri(DBusMessageIter* results) {
  if (dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY)
    return {};
  DBusMessageIter dict;
  for (dbus_message_iter_recurse(results, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&dict)) {
    DBusMessageIter entry;
    DBusMessageIter variant;
    DBusMessageIter uris;
    const char* key = nullptr;
    dbus_message_iter_recurse(&dict, &entry);
    if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING)
      continue;
    dbus_message_iter_get_basic(&entry, &key);
    if (std::string_view(key) != "uris" || !dbus_message_iter_next(&entry) ||
        dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
      continue;
    dbus_message_iter_recurse(&entry, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY)
      continue;
    dbus_message_iter_recurse(&variant, &uris);
    if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING)
      return {};
    const char* uri = nullptr;
    dbus_message_iter_get_basic(&uris, &uri);
    return uri;
  }
  return {};
}

FolderPickResult read_response(DBusMessage* signal) {
  DBusMessageIter args;
  dbus_uint32_t response = 2;
  if (!dbus_message_iter_init(signal, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_UINT32)
    return {};
  dbus_message_iter_get_basic(&args, &response);
  if (response == 1)
    return {FolderPickStatus::cancelled, {}};
  if (response != 0 || !dbus_message_iter_next(&args))
    return {};
  const std::string folder = path_from_file_uri(first_uri(&args));
  if (folder.empty())
    return {};
  return {FolderPickStatus::chosen, folder};
}

std::string response_rule(const std::string& path) {
  return std::string("type='signal',interface='") + kRequest + "',member='Response',path='" + path + "'";
}

class PortalFolderPicker final : public FolderPicker {
 public:
  explicit PortalFolderPicker(std::string address) : address_(std::move(address)) {}

  FolderPickResult pick(const FolderPickRequest& request) override {
    Connection c = connect(address_);
    if (!c)
      return {};
    const std::string token = new_token();
    std::string path = request_path(c.get(), token);
    // Listening before the call: the answer may come before the reply.
    dbus_bus_add_match(c.get(), response_rule(path).c_str(), nullptr);
    Message call = open_file_call(request, token);
    if (!call)
      return {};
    ScopedError error;
    Message reply(dbus_connection_send_with_reply_and_block(c.get(), call.get(), kCallTimeoutMs, error.get()));
    const char* handle = nullptr;
    if (!reply || !dbus_message_get_args(reply.get(), error.get(), DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID))
      return {};           // no portal, or one without a file chooser
    if (path != handle) {  // an older portal picks the path itself
      path = handle;
      dbus_bus_add_match(c.get(), response_rule(path).c_str(), nullptr);
    }
    return wait_for_response(c.get(), path);
  }

 private:
  static FolderPickResult wait_for_response(DBusConnection* c, const std::string& path) {
    // The answer may already wait in the queue (it can come while the call
    // waits for its reply); read_write is false once the connection is gone.
    do {
      while (DBusMessage* raw = dbus_connection_pop_message(c)) {
        Message m(raw);
        const char* from = dbus_message_get_path(m.get());
        if (dbus_message_is_signal(m.get(), kRequest, "Response") && from != nullptr && path == from)
          return read_response(m.get());
      }
    } while (dbus_connection_read_write(c, -1));
    return {};
  }

  std::string address_;
};

}  // namespace

std::unique_ptr<FolderPicker> make_portal_folder_picker(std::string bus_address) {
  return std::make_unique<PortalFolderPicker>(std::move(bus_address));
}

}  // namespace vq::platform
