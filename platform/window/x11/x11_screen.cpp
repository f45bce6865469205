#include "platform/window/x11/x11_screen.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace vq::win::x11 {
namespace {

constexpr int32_t kMinDpi = 24;
constexpr int32_t kMaxDpi = 960;

std::optional<int32_t> usable_dpi(double value) {
  if (!std::isfinite(value))
    return std::nullopt;
  const auto dpi = static_cast<int32_t>(std::lround(value));
  if (dpi < kMinDpi || dpi > kMaxDpi)
    return std::nullopt;
  return dpi;
}

std::vector<MonitorConfig> randr_monitors(const Connection& c) {
  std::vector<MonitorConfig> out;
  if (!c.has_randr())
    return out;
  int count = 0;
  XRRMonitorInfo* list = XRRGetMonitors(c.display(), c.root(), True, &count);
  for (int i = 0; list && i < count; ++i) {
    const XRRMonitorInfo& m = list[i];
    const Rect r{m.x, m.y, m.x + m.width, m.y + m.height};
    if (r.empty())
      continue;
    if (m.primary)
      out.insert(out.begin(), MonitorConfig{r, r});
    else
      out.push_back(MonitorConfig{r, r});
  }
  if (list)
    XRRFreeMonitors(list);
  return out;
}

// The work area of the current desktop, when a window manager publishes one.
std::optional<Rect> work_area(const Connection& c) {
  Display* d = c.display();
  auto read_cardinals = [&](Atom property, long length) {
    std::vector<long> values;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, c.root(), property, 0, length, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
      const auto* v = reinterpret_cast<long*>(data);
      values.assign(v, v + count);
    }
    if (data)
      XFree(data);
    return values;
  };
  const std::vector<long> desktop = read_cardinals(c.atoms().net_current_desktop, 1);
  const long index = desktop.empty() ? 0 : desktop[0];
  if (index < 0 || index > 1024)
    return std::nullopt;
  const std::vector<long> areas = read_cardinals(c.atoms().net_workarea, 4 * (index + 1));
  if (areas.size() < static_cast<size_t>(4 * (index + 1)))
    return std::nullopt;
  const long* a = &areas[static_cast<size_t>(4 * index)];
  const Rect r{static_cast<int32_t>(a[0]), static_cast<int32_t>(a[1]), static_cast<int32_t>(a[0] + a[2]),
               static_cast<int32_t>(a[1] + a[3])};
  if (r.empty())
    return std::nullopt;
  return r;
}

}  // namespace

std::optional<int32_t> xft_dpi(std::string_view resources) {
  constexpr std::string_view kKey = "Xft.dpi:";
  size_t pos = 0;
  while (pos < resources.size()) {
    size_t end = resources.find('\n', pos);
    if (end == std::string_view::npos)
      end = resources.size();
    const std::string_view line = resources.substr(pos, end - pos);
    if (line.substr(0, kKey.size()) == kKey) {
      const std::string value(line.substr(kKey.size()));
      char* stop = nullptr;
      const double dpi = std::strtod(value.c_str(), &stop);
      if (stop != value.c_str())
        return usable_dpi(dpi);
    }
    pos = end + 1;
  }
  return std::nullopt;
}

std::optional<int32_t> dpi_from_environment() {
  const char* value = std::getenv("VQ_DPI");
  if (value == nullptr || *value == '\0')
    return std::nullopt;
  char* stop = nullptr;
  const double dpi = std::strtod(value, &stop);
  if (*stop != '\0')
    return std::nullopt;
  return usable_dpi(dpi);
}

ScreenConfig read_screen_config(const Connection& c, std::optional<int32_t> dpi_override) {
  ScreenConfig config;
  config.monitors = randr_monitors(c);
  if (config.monitors.empty()) {
    Display* d = c.display();
    const Rect whole{0, 0, DisplayWidth(d, c.screen()), DisplayHeight(d, c.screen())};
    config.monitors.push_back(MonitorConfig{whole, whole});
  }
  if (const std::optional<Rect> work = work_area(c)) {
    for (MonitorConfig& m : config.monitors) {
      const Rect inside = intersect(m.bounds, *work);
      if (!inside.empty())
        m.work = inside;
    }
  }
  if (dpi_override) {
    config.dpi = *dpi_override;
  } else {
    // The resource string Xlib read at connection time may be stale; read the
    // root property itself.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(c.display(), c.root(), XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 8) {
      config.dpi = xft_dpi(std::string_view(reinterpret_cast<char*>(data), count)).value_or(96);
    }
    if (data)
      XFree(data);
  }
  return config;
}

}  // namespace vq::win::x11
