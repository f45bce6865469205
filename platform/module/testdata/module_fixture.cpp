// A library for the module loader's tests: one export with a known answer.
extern "C" __attribute__((visibility("default"))) int vq_module_fixture_answer() { return 42; }
