// Run-time defaults for programs built with AddressSanitizer (the debug build), linked
// into every executable as an object (see gv_executable). A program built without it
// has nothing here.
//
// intercept_tls_get_addr=0: the run-time that GCC 12 ships records the dynamic TLS
// block of each loaded library through its __tls_get_addr hook and guesses the block's
// range from two words in front of it whenever the block starts 16 bytes into a page,
// a layout that glibc has not used since 2.25. Mesa's dynamic TLS is allocated with our
// malloc, so when its block happens to land there the guess reads the allocator's
// chunk header as an address and a length, and the leak check at exit dies scanning
// that range ("Tracer caught signal 11") after every test has passed. Where the block
// lands depends on what the process allocated before, so any change can move it there.
// With the hook off, the leak check still finds every block through the thread's own
// pointer to its TLS vector: leaks are reported as before.

#if defined(__SANITIZE_ADDRESS__)
#define GV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GV_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef GV_ADDRESS_SANITIZER
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif
