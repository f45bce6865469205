// The assistive tool of the bridge test: an AT-SPI client that finds the
// application named on its command line on the accessibility bus, reads the
// controls the test's window holds and uses them, printing one line per
// finding. Bounded throughout: it gives up after a deadline.
#include <atspi/atspi.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

// libatspi leaves a GLib allocation of its own at exit.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the runtime looks for
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }

namespace {

std::string Take(gchar* text) {
  std::string s = text != nullptr ? text : "(null)";
  g_free(text);
  return s;
}

std::string NameOf(AtspiAccessible* a) { return Take(atspi_accessible_get_name(a, nullptr)); }

// The application, asked for again until it has registered or the
// deadline passes.
AtspiAccessible* FindApplication(const std::string& name) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    atspi_accessible_clear_cache(desktop);
    const gint count = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < count; ++i) {
      AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
      if (app != nullptr && NameOf(app) == name) {
        g_object_unref(desktop);
        return app;
      }
      if (app != nullptr)
        g_object_unref(app);
    }
    g_object_unref(desktop);
    g_usleep(20000);  // 20 ms
  }
  return nullptr;
}

AtspiAccessible* FindNamed(AtspiAccessible* root, const std::string& name, int depth = 0) {
  const gint count = atspi_accessible_get_child_count(root, nullptr);
  for (gint i = 0; i < count && depth < 32; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(root, i, nullptr);
    if (child == nullptr)
      continue;
    if (NameOf(child) == name)
      return child;
    AtspiAccessible* found = FindNamed(child, name, depth + 1);
    g_object_unref(child);
    if (found != nullptr)
      return found;
  }
  return nullptr;
}

std::string RoleOf(AtspiAccessible* a) { return Take(atspi_accessible_get_role_name(a, nullptr)); }

bool Has(AtspiAccessible* a, AtspiStateType state) {
  AtspiStateSet* set = atspi_accessible_get_state_set(a);
  const bool has = atspi_state_set_contains(set, state);
  g_object_unref(set);
  return has;
}

void Describe(AtspiAccessible* a, const std::string& name) {
  std::printf("%s role=%s enabled=%d showing=%d checkable=%d checked=%d\n", name.c_str(), RoleOf(a).c_str(),
              Has(a, ATSPI_STATE_ENABLED), Has(a, ATSPI_STATE_SHOWING), Has(a, ATSPI_STATE_CHECKABLE),
              Has(a, ATSPI_STATE_CHECKED));
}

void Click(AtspiAccessible* a, const std::string& name) {
  AtspiAction* action = atspi_accessible_get_action_iface(a);
  if (action == nullptr) {
    std::printf("%s no action\n", name.c_str());
    return;
  }
  const std::string action_name = Take(atspi_action_get_action_name(action, 0, nullptr));
  const gboolean done = atspi_action_do_action(action, 0, nullptr);
  std::printf("%s %s=%d\n", name.c_str(), action_name.c_str(), done);
  g_object_unref(action);
}

void Extents(AtspiAccessible* a, const std::string& name) {
  AtspiComponent* component = atspi_accessible_get_component_iface(a);
  if (component == nullptr)
    return;
  AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
  std::printf("%s extents=%d,%d,%d,%d\n", name.c_str(), r->x, r->y, r->width, r->height);
  g_free(r);
  g_object_unref(component);
}

void Text(AtspiAccessible* a, const std::string& name) {
  AtspiText* text = atspi_accessible_get_text_iface(a);
  if (text == nullptr) {
    std::printf("%s no text\n", name.c_str());
    return;
  }
  std::printf("%s text=%s\n", name.c_str(), Take(atspi_text_get_text(text, 0, -1, nullptr)).c_str());
  g_object_unref(text);
}

void SetText(AtspiAccessible* a, const char* value) {
  AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(a);
  if (editable == nullptr)
    return;
  atspi_editable_text_set_text_contents(editable, value, nullptr);
  g_object_unref(editable);
}

}  // namespace

// probe APP CONTROL... ; "CONTROL=text" also writes the text.
int main(int argc, char** argv) {
  alarm(30);  // never outlives a stuck bus
  if (argc < 2 || atspi_init() < 0)
    return 2;
  atspi_set_timeout(5000, 5000);
  AtspiAccessible* app = FindApplication(argv[1]);
  if (app == nullptr) {
    std::printf("no application %s\n", argv[1]);
    return 1;
  }
  std::printf("application role=%s children=%d\n", RoleOf(app).c_str(), atspi_accessible_get_child_count(app, nullptr));
  for (int i = 2; i < argc; ++i) {
    std::string name = argv[i];
    const char* write = nullptr;
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      write = argv[i] + eq + 1;
      name.resize(eq);
    }
    AtspiAccessible* control = FindNamed(app, name);
    if (control == nullptr) {
      std::printf("%s not found\n", name.c_str());
      continue;
    }
    Describe(control, name);
    if (write != nullptr) {
      Text(control, name);
      SetText(control, write);
      Text(control, name);
    } else if (Has(control, ATSPI_STATE_CHECKABLE) || RoleOf(control) == "push button") {
      Extents(control, name);
      Click(control, name);
      Describe(control, name);
    }
    g_object_unref(control);
  }
  g_object_unref(app);
  std::fflush(stdout);
  return 0;
}
