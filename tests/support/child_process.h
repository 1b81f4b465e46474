#pragma once

// Running a piece of a test elsewhere: in a forked child (to keep resource
// limits, signal settings or lost privileges out of the test process), as the
// unprivileged user "nobody" (the tests run as root, and permission bits do
// not stop root), or from a copy of a program that user can reach.

#include <filesystem>
#include <functional>

namespace vexilo::test {

inline constexpr unsigned kNobody = 65534;

bool runningAsRoot();

// Kills the test process with SIGALRM if the scope lasts longer than the
// limit, so an operation that blocks (a FIFO opened the wrong way) fails the
// test instead of freezing the run.
class HangGuard {
public:
    explicit HangGuard(unsigned seconds = 20);
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
    ~HangGuard();
};

// Exit codes the child reserves for itself; the body returns anything else.
inline constexpr int kChildCouldNotDrop = 90;
inline constexpr int kChildThrew = 91;
inline constexpr int kChildKilled = -1;

// Runs body in a forked child and returns its return value (the child's exit
// code) or one of the reserved codes above. With dropToNobody the child first
// becomes uid/gid 65534 and checks that root cannot be regained.
int runInChild(const std::function<int()>& body, bool dropToNobody = false);
inline int runAsNobody(const std::function<int()>& body) { return runInChild(body, true); }

// A copy of `file` in `folder` that every user may read and run; the folder
// is opened to others too. For programs run as another user, who may not
// reach the build tree (a checkout in a private folder). Throws on failure.
std::filesystem::path reachableCopy(const std::filesystem::path& file, const std::filesystem::path& folder);

} // namespace vexilo::test
