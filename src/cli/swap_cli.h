#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <system_error>
#include <optional>
#include <string>
#include <vector>

namespace vexilo::swap {

enum class Action { HideOrShow, Hide, Unhide, Status, Cat, AddThunarActions, RemoveThunarActions };

struct SwapOptions {
    Action action = Action::HideOrShow;
    bool recursive = false;
    bool all = false;
    bool dryRun = false;
    bool verbose = false;
    bool force = false;
    bool help = false;
    bool version = false;
    bool notifyErrors = false;
    std::vector<std::string> files;
};

// The options, or the reason the command line is wrong.
struct ParsedArguments {
    std::optional<SwapOptions> options;
    std::string error;
};

// Parses the arguments that follow the program name. Short options may be
// grouped (-rn); "--" ends the options.
ParsedArguments parseArguments(const std::vector<std::string>& args);

// The exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;

// A file that could not be handled, or was left alone, and why.
struct Problem {
    std::filesystem::path path;
    std::error_code reason;
};
// Shows the problems where a person sees them (--notify-errors): run from a
// file manager, standard error is read by nobody.
using Notifier = std::function<void(const std::vector<Problem>&)>;

// The whole program: the arguments after the program name in, reports to
// `out` (results) and `err` (problems), the exit status back. With
// --notify-errors the problems are also handed to `notify`, once, at the end.
int runSwap(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const Notifier& notify = {});

// The arguments of `vexilo --swap-failures` for the problems: each as its
// reason ("E<errno>" or "R<refusal>") followed by the path's bytes.
std::vector<std::string> failureArguments(const std::vector<Problem>& problems);

// A path as printed: backslash and control characters escaped (\\, \n, \t,
// octal \ooo for the rest), so every file stays on one line.
std::string printablePath(const std::string& path);

} // namespace vexilo::swap
