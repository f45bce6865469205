// A crash reporter for the tests: counts its two calls.
namespace {
int g_initialized = 0;
int g_exited = 0;
}  // namespace

extern "C" {
__attribute__((visibility("default"))) void Initialize() { ++g_initialized; }
__attribute__((visibility("default"))) void OnExiting() { ++g_exited; }
__attribute__((visibility("default"))) int fault_report_fake_initialized() { return g_initialized; }
__attribute__((visibility("default"))) int fault_report_fake_exited() { return g_exited; }
}
