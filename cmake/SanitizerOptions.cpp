// Runtime options of every program built with AddressSanitizer (added to each executable by
// corvana_sanitizer_options, cmake/Corvana.cmake), so that they hold however it is started: by
// ctest, a script or by hand. ASAN_OPTIONS can still change each of them.
// The runtime's __tls_get_addr hook can take a dynamic TLS block of a recent glibc for an old
// one's header; the leak checker's exit scan then reads a wrong range and crashes now and then
// ("Tracer caught signal 11"), more often on a loaded machine.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
