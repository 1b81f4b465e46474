#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace vexilo::swap {

enum class Action { Toggle, Hide, Unhide, Status, Cat };

struct SwapOptions {
    Action action = Action::Toggle;
    bool recursive = false;
    bool all = false;
    bool dryRun = false;
    bool verbose = false;
    bool force = false;
    bool help = false;
    bool version = false;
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

// The whole program: the arguments after the program name in, reports to
// `out` (results) and `err` (problems), the exit status back.
int runSwap(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// A path as printed: backslash and control characters escaped (\\, \n, \t,
// octal \ooo for the rest), so every file stays on one line.
std::string printablePath(const std::string& path);

} // namespace vexilo::swap
