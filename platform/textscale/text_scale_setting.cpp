#include "platform/textscale/text_scale_setting.h"

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <future>

#include "platform/thread/thread.h"

namespace vq::platform {

namespace {

// How long opening waits for the watcher's thread to read the setting; a
// settings backend that does not answer by then counts as no setting.
constexpr auto kStartWait = std::chrono::seconds(5);

bool has_double_key(GSettingsSchema* schema) {
  if (!g_settings_schema_has_key(schema, kTextScaleKey))
    return false;
  GSettingsSchemaKey* key = g_settings_schema_get_key(schema, kTextScaleKey);
  const bool is_double = g_variant_type_equal(g_settings_schema_key_get_value_type(key), G_VARIANT_TYPE_DOUBLE);
  g_settings_schema_key_unref(key);
  return is_double;
}

}  // namespace

// Shared by the watcher and its thread, so a thread that outlives a watcher
// that gave up on it still finds everything it touches.
struct TextScaleSetting::State {
  ChangeCallback on_change;
  std::atomic<double> value{1.0};
  std::atomic<bool> stopped{false};
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  Thread thread;

  ~State() {
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  }

  // Ends the thread's loop, whether it runs already or not yet: the quit is
  // a source of the thread's own context.
  void stop() {
    stopped = true;
    GSource* source = g_idle_source_new();
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(data));
          return G_SOURCE_REMOVE;
        },
        g_main_loop_ref(loop), reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
    g_source_attach(source, context);
    g_source_unref(source);
  }

  static void on_changed(GSettings* settings, const gchar*, gpointer data) {
    auto* state = static_cast<State*>(data);
    const double factor = g_settings_get_double(settings, kTextScaleKey);
    if (factor <= 0 || factor == state->value.load() || state->stopped)
      return;
    state->value = factor;
    state->on_change(factor);
  }

  // The thread: reads the setting, says whether it exists, then serves its
  // change notifications until stopped.
  void run(std::promise<bool> ready) {
    g_main_context_push_thread_default(context);
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kTextScaleSchema, TRUE) : nullptr;
    if (!schema || !has_double_key(schema)) {
      if (schema)
        g_settings_schema_unref(schema);
      g_main_context_pop_thread_default(context);
      ready.set_value(false);
      return;
    }
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    // Changes are reported only for a key read after its handler was
    // connected.
    const gulong handler = g_signal_connect(settings, "changed::text-scaling-factor", G_CALLBACK(on_changed), this);
    const double factor = g_settings_get_double(settings, kTextScaleKey);
    if (factor > 0)
      value = factor;
    ready.set_value(true);
    g_main_loop_run(loop);
    g_signal_handler_disconnect(settings, handler);
    g_object_unref(settings);
    g_settings_schema_unref(schema);
    g_main_context_pop_thread_default(context);
  }
};

std::unique_ptr<TextScaleSetting> TextScaleSetting::open(ChangeCallback on_change) {
  auto state = std::make_shared<State>();
  state->on_change = on_change ? std::move(on_change) : [](double) {};
  std::promise<bool> ready;
  std::future<bool> started = ready.get_future();
  try {
    state->thread = Thread("text scale", [state, ready = std::move(ready)]() mutable { state->run(std::move(ready)); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  if (started.wait_for(kStartWait) != std::future_status::ready) {
    state->stop();
    state->thread.detach();
    return nullptr;
  }
  if (!started.get()) {
    state->thread.join();
    return nullptr;
  }
  return std::unique_ptr<TextScaleSetting>(new TextScaleSetting(std::move(state)));
}

TextScaleSetting::TextScaleSetting(std::shared_ptr<State> state) : state_(std::move(state)) {}

TextScaleSetting::~TextScaleSetting() {
  state_->stop();
  state_->thread.join();
}

double TextScaleSetting::value() const { return state_->value.load(); }

}  // namespace vq::platform
