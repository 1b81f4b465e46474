/*
 * Parses the command line into SwapOptions and then works through the named paths one file at a
 * time. runSwap calls parseArguments first, answers usage errors, help and version itself, and
 * otherwise builds a Run. Run gives forEachTarget two callbacks, one for files to act on and one
 * for refused paths; a refused path and a file that fails raise the same count, which decides the
 * exit status. Results go to out, notes and failures to err.
 */
#include "swap/swap_cli.h"

#include "scrambler/header_state.h"
#include "swap/swap_file.h"
#include "swap/swap_targets.h"

#include <ostream>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <utility>

#ifndef VEXILO_VERSION
#error "VEXILO_VERSION must be defined by the build"
#endif

namespace vexilo::swap {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProgram = "vexilo-swap";

// Printed as it stands by --help. The options, the 9-column padding and the exit codes are
// repeated here by hand, so a change to the parser or to showStatus needs one here too.
constexpr std::string_view kHelp = R"(Usage: vexilo-swap [OPTION]... FILE...
Hide pictures from ordinary viewers, or show them again, by swapping the first
64 bytes of each FILE in pairs, in place. Swapping twice gives the file back
exactly; nothing else in it is touched and no file is ever created.

With neither --hide nor --unhide, every FILE is toggled, whatever it holds.

Options:
      --hide        swap only pictures that are plain (viewable)
      --unhide      swap only pictures that are scrambled (hidden)
      --status      print each file's state and change nothing: "plain",
                    "scrambled" or "unknown", padded to 9 columns, a space,
                    then the path
  -r, --recursive   go through folders and everything below them
  -a, --all         with -r, also take dot files and go into dot folders
  -n, --dry-run     say what would change and change nothing
  -v, --verbose     name each file as it is changed
  -h, --help        print this help and exit
  -V, --version     print the version and exit

Pictures are recognised by their first bytes: JPEG, PNG, GIF, BMP, WebP and
TIFF. With --hide or --unhide any other file is left alone, and said so on
standard error. Only regular files, or links to them, are changed: FIFOs,
devices and sockets are refused without being opened. Links to folders are
followed only when named on the command line.

Exit status:
  0  every file was handled
  1  some file could not be handled; each is named on standard error
  2  the command line was wrong
)";

// Carries the message of a bad command line up to parseArguments. It does not derive from
// std::exception, so a handler for that type would miss it.
struct UsageError {
    std::string message;
};

// Handles one letter of a group. No short option takes a value, which is why -rnv can be read
// letter by letter.
void applyShort(char letter, SwapOptions& o)
{
    switch (letter) {
    case 'r': o.recursive = true; return;
    case 'a': o.all = true; return;
    case 'n': o.dryRun = true; return;
    case 'v': o.verbose = true; return;
    case 'h': o.help = true; return;
    case 'V': o.version = true; return;
    default: throw UsageError{std::string("invalid option -- '") + letter + "'"};
    }
}

// The name still has its two dashes and must match in full, so neither --rec nor --hide=yes is
// accepted. The last action given stays in o, while actions counts them so that the caller can
// refuse more than one.
void applyLong(std::string_view name, SwapOptions& o, int& actions)
{
    if (name == "--hide") {
        o.action = Action::Hide;
        ++actions;
    } else if (name == "--unhide") {
        o.action = Action::Unhide;
        ++actions;
    } else if (name == "--status") {
        o.action = Action::Status;
        ++actions;
    } else if (name == "--recursive") {
        o.recursive = true;
    } else if (name == "--all") {
        o.all = true;
    } else if (name == "--dry-run") {
        o.dryRun = true;
    } else if (name == "--verbose") {
        o.verbose = true;
    } else if (name == "--help") {
        o.help = true;
    } else if (name == "--version") {
        o.version = true;
    } else {
        throw UsageError{"unrecognised option '" + std::string(name) + "'"};
    }
}

SwapOptions parseOrThrow(const std::vector<std::string>& args)
{
    SwapOptions o;
    int actions = 0;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        // A lone dash and an empty argument count as file names. After -- everything does, so "--
        // -r" names a file called -r.
        if (optionsEnded || arg == "-" || arg.empty() || arg.front() != '-')
            o.files.push_back(arg);
        else if (arg == "--")
            optionsEnded = true;
        else if (arg.starts_with("--"))
            applyLong(arg, o, actions);
        else
            for (char letter : std::string_view(arg).substr(1))
                applyShort(letter, o);
    }
    // Returned before the checks below, so --help works without a file. A bad option anywhere on
    // the line has already thrown by now.
    if (o.help || o.version)
        return o;
    // Occurrences are counted, not distinct actions, so --hide --hide is refused as well.
    if (actions > 1)
        throw UsageError{"--hide, --unhide and --status exclude each other"};
    if (o.files.empty())
        throw UsageError{"no file given"};
    return o;
}

std::string_view stateName(HeaderState state)
{
    switch (state) {
    case HeaderState::Plain: return "plain";
    case HeaderState::Scrambled: return "scrambled";
    case HeaderState::Unknown: break;
    }
    return "unknown";
}

// Swapping plain makes it scrambled and the other way round; "toggle" when the
// file is no picture we know.
std::string_view verbFor(std::optional<HeaderState> before, bool past)
{
    if (before == HeaderState::Plain)
        return past ? "hidden" : "hide";
    if (before == HeaderState::Scrambled)
        return past ? "unhidden" : "unhide";
    // Both Unknown and an empty state end here, because an empty optional compares unequal to
    // every HeaderState.
    return past ? "toggled" : "toggle";
}

Selection selectionFor(Action action)
{
    switch (action) {
    case Action::Hide: return Selection::PlainOnly;
    case Action::Unhide: return Selection::ScrambledOnly;
    case Action::Toggle:
    case Action::Status: break;
    }
    // Status is listed only to complete the switch: handle() sends it to showStatus and never to
    // change().
    return Selection::Any;
}

// Serves one command line: seen_ and failures_ build up over the run and are not reset.
class Run {
public:
    Run(const SwapOptions& options, std::ostream& out, std::ostream& err)
        : options_(options), out_(out), err_(err) {}

    int operator()()
    {
        std::vector<fs::path> paths(options_.files.begin(), options_.files.end());
        // The callbacks run during the walk, so messages come in visiting order and a file that
        // fails does not keep later ones from being handled.
        forEachTarget(
            paths, {options_.recursive, options_.all},
            [this](const fs::path& path) { handle(path); },
            [this](const fs::path& path, const std::string& reason) { fail(path, reason); });
        return failures_ == 0 ? kExitOk : kExitSomeFailed;
    }

private:
    void handle(const fs::path& path)
    {
        // Status changes nothing, so a file named twice is simply printed twice; only real or
        // dry-run changes go through firstVisit.
        if (options_.action == Action::Status)
            showStatus(path);
        else if (firstVisit(path))
            change(path);
    }

    void showStatus(const fs::path& path)
    {
        const StateReading reading = readState(path);
        if (!reading.state) {
            fail(path, reading.reason);
            return;
        }
        std::string name(stateName(*reading.state));
        // Pads to the longest name: "plain" gets four blanks and "scrambled" none. With the
        // separating blank the path starts in column 11.
        name.resize(9, ' ');
        out_ << name << ' ' << path.string() << '\n';
    }

    void change(const fs::path& path)
    {
        const FileOutcome outcome = swapFile(path, selectionFor(options_.action), options_.dryRun);
        switch (outcome.kind) {
        // A dry run names each file even without --verbose, as that is its whole result; a real
        // swap is silent unless asked.
        case FileOutcome::Kind::Changed:
            if (options_.dryRun)
                out_ << "would " << verbFor(outcome.before, false) << ": " << path.string() << '\n';
            else if (options_.verbose)
                out_ << verbFor(outcome.before, true) << ": " << path.string() << '\n';
            break;
        // Comes up only with a filter, so the action is Hide or Unhide and the picture is already
        // in the state asked for.
        case FileOutcome::Kind::NotWanted:
            if (options_.verbose)
                out_ << "already " << (options_.action == Action::Hide ? "hidden" : "plain")
                     << ": " << path.string() << '\n';
            break;
        // A note and not a failure, so a folder of mixed files can still end with kExitOk.
        case FileOutcome::Kind::Unknown:
            note(path, "skipped: not a picture in a known format");
            break;
        case FileOutcome::Kind::Failed:
            fail(path, outcome.reason);
            break;
        }
    }

    // The same file named twice, or reached through a link, would be swapped
    // back; it is taken once.
    bool firstVisit(const fs::path& path)
    {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return true; // swapFile says what is wrong with it
        // stat() follows links, so a.jpg, ./a.jpg and a link to it give the same pair and the
        // second insertion reports false. The pair stays even when the swap then fails.
        if (seen_.emplace(st.st_dev, st.st_ino).second)
            return true;
        note(path, "skipped: same file as one already handled");
        return false;
    }

    void note(const fs::path& path, std::string_view what)
    {
        err_ << kProgram << ": " << path.string() << ": " << what << '\n';
    }

    void fail(const fs::path& path, std::string_view reason)
    {
        // Refused paths and failed files both come through here, which keeps the count in step
        // with the messages.
        ++failures_;
        note(path, reason);
    }

    const SwapOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    // Device and inode together, because inode numbers repeat between file systems.
    std::set<std::pair<dev_t, ino_t>> seen_;
    int failures_ = 0;
};

} // namespace

// Fills one side only: the options on success, the error text otherwise.
ParsedArguments parseArguments(const std::vector<std::string>& args)
{
    try {
        return {parseOrThrow(args), {}};
    } catch (const UsageError& e) {
        return {std::nullopt, e.message};
    }
}

int runSwap(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const ParsedArguments parsed = parseArguments(args);
    if (!parsed.options) {
        err << kProgram << ": " << parsed.error << '\n'
            << "Try '" << kProgram << " --help' for more information.\n";
        return kExitUsage;
    }
    const SwapOptions& options = *parsed.options;
    // Tested first, so help wins when --version is given too.
    if (options.help) {
        out << kHelp;
        return kExitOk;
    }
    if (options.version) {
        out << kProgram << ' ' << VEXILO_VERSION << '\n';
        return kExitOk;
    }
    // Run keeps a reference to the options, which live in parsed until this function returns.
    const int status = Run(options, out, err)();
    out.flush();
    return status;
}

} // namespace vexilo::swap
