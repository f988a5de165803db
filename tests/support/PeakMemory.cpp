// Runs a program and writes its peak memory (KiB) to a file:
//     peak_memory <file> <program> [arguments...]
// A program started straight from a large test process inherits that process's high-water mark
// at exec, so its own wait status overstates what it used; started from this small one, it does
// not. Ends with the program's status (128 + the signal that ended it); the program is killed
// with this process.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: peak_memory <file> <program> [arguments...]\n");
        return 2;
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) return 2;
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        ::execv(argv[2], argv + 2);
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    while (::wait4(child, &status, 0, &usage) < 0)
        if (errno != EINTR) return 2;
    if (FILE* out = std::fopen(argv[1], "w")) {
        std::fprintf(out, "%ld\n", usage.ru_maxrss);
        std::fclose(out);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
