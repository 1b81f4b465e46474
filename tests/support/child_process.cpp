/*
 * Runs a test body in a forked child and turns the child's end into one int for the parent: the
 * body's own value, or a reserved code if it threw, was killed or could not give up root. Alarms
 * bound the time both in the child and in a guarded scope.
 */
#include "support/child_process.h"

#include <cerrno>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace vexilo::test {

namespace fs = std::filesystem;

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

HangGuard::HangGuard(unsigned seconds)
{
    ::alarm(seconds);
}

HangGuard::~HangGuard()
{
    ::alarm(0);
}

int runInChild(const std::function<int()>& body, bool dropToNobody)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::alarm(20);
        if (dropToNobody) {
            // Groups and gid go before uid, since a process that has given up root may no longer
            // change them. The last call must fail: success would mean root can be regained.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0
                || ::geteuid() != kNobody || ::getegid() != kNobody || ::setuid(0) == 0)
                ::_exit(kChildCouldNotDrop);
        }
        int code = kChildThrew;
        try {
            code = body();
        } catch (...) {
            // An exception must not unwind into the child's copy of the test runner.
            code = kChildThrew;
        }
        ::_exit(code);
    }
    int status = 0;
    // A signal may interrupt the wait, which is then simply repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : kChildKilled;
}

fs::path reachableCopy(const fs::path& file, const fs::path& folder)
{
    fs::permissions(folder, fs::perms(0755));
    const fs::path copy = folder / file.filename();
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms(0755));
    return copy;
}

} // namespace vexilo::test
