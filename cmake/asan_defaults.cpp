// AddressSanitizer defaults compiled into every program of a sanitized build
// (VQ_SANITIZE); ASAN_OPTIONS adds to them.

// The runtime misreads a malloc'd TLS block at page+16 as an old glibc's; its leak check then faults at exit.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the runtime looks for
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
