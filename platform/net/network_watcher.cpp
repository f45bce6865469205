#include "platform/net/network_watcher.h"

#include <dbus/dbus.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "platform/fd/unique_fd.h"
#include "platform/thread/thread.h"

namespace vq::platform {
namespace {

constexpr char kService[] = "org.freedesktop.NetworkManager";
constexpr char kRule[] = "type='signal',interface='org.freedesktop.NetworkManager',member='StateChanged'";
constexpr int kPollMs = 200;

// NetworkManager's global states: 70 connected to the Internet, 50 and 60
// only to the local network or a site.
Connectivity FromNetworkManagerState(uint32_t state) {
  if (state >= 70)
    return Connectivity::full;
  return state >= 50 ? Connectivity::local : Connectivity::none;
}

class BusWatcher final : public NetworkWatcher {
 public:
  explicit BusWatcher(DBusConnection* bus) : bus_(bus) {}
  ~BusWatcher() override {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    dbus_connection_close(bus_);
    dbus_connection_unref(bus_);
  }
  bool Start(std::function<void(Connectivity)> changed) override {
    DBusError error;
    dbus_error_init(&error);
    dbus_bus_add_match(bus_, kRule, &error);
    if (dbus_error_is_set(&error)) {
      dbus_error_free(&error);
      return false;
    }
    changed_ = std::move(changed);
    thread_ = Thread("network watch", [this] { Run(); });
    return true;
  }

 private:
  void Run() {
    while (!stop_ && dbus_connection_read_write(bus_, kPollMs)) {
      while (DBusMessage* message = dbus_connection_pop_message(bus_)) {
        uint32_t state = 0;
        if (dbus_message_is_signal(message, kService, "StateChanged") &&
            dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT32, &state, DBUS_TYPE_INVALID)) {
          changed_(FromNetworkManagerState(state));
        }
        dbus_message_unref(message);
      }
    }
  }

  DBusConnection* bus_;
  std::function<void(Connectivity)> changed_;
  std::atomic<bool> stop_{false};
  Thread thread_;
};

class RouteWatcher final : public NetworkWatcher {
 public:
  explicit RouteWatcher(vq::platform::UniqueFd socket) : socket_(std::move(socket)) {}
  ~RouteWatcher() override {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
  }
  bool Start(std::function<void(Connectivity)> changed) override {
    changed_ = std::move(changed);
    thread_ = Thread("network watch", [this] { Run(); });
    return true;
  }

 private:
  void Run() {
    alignas(nlmsghdr) char buffer[8192];
    while (!stop_) {
      pollfd ready{socket_.get(), POLLIN, 0};
      if (::poll(&ready, 1, kPollMs) <= 0)
        continue;
      const ssize_t got = ::recv(socket_.get(), buffer, sizeof buffer, 0);
      if (got <= 0)
        continue;
      auto left = static_cast<unsigned>(got);
      for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
           header = NLMSG_NEXT(header, left)) {
        if (header->nlmsg_type != RTM_NEWROUTE || header->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
          continue;
        const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(header));
        if (route->rtm_dst_len == 0 && route->rtm_table == RT_TABLE_MAIN)
          changed_(Connectivity::full);
      }
    }
  }

  vq::platform::UniqueFd socket_;
  std::function<void(Connectivity)> changed_;
  std::atomic<bool> stop_{false};
  Thread thread_;
};

std::unique_ptr<NetworkWatcher> MakeBusWatcher() {
  DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SYSTEM, nullptr);
  if (bus == nullptr)
    return nullptr;
  dbus_connection_set_exit_on_disconnect(bus, false);
  if (!dbus_bus_name_has_owner(bus, kService, nullptr)) {
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return nullptr;
  }
  return std::make_unique<BusWatcher>(bus);
}

std::unique_ptr<NetworkWatcher> MakeRouteWatcher() {
  vq::platform::UniqueFd socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (!socket.valid())
    return nullptr;
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return nullptr;
  return std::make_unique<RouteWatcher>(std::move(socket));
}

}  // namespace

std::unique_ptr<NetworkWatcher> MakeSystemNetworkWatcher() {
  if (std::unique_ptr<NetworkWatcher> bus = MakeBusWatcher())
    return bus;
  return MakeRouteWatcher();
}

}  // namespace vq::platform
