// Fontconfig keeps its configuration and match results for the life of the process; the leak
// checker reports them at exit. They are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
