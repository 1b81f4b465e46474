#include "cli/swap_cli.h"

#include "core/formats/picture_formats.h"
#include "core/hiding/header_state.h"
#include "core/hiding/hider.h"
#include "core/hiding/thumbnails.h"
#include "cli/swap_targets.h"
#ifndef _WIN32
#include "cli/thunar_actions.h"
#endif

#include <cstdio>
#include <ostream>
#include <string_view>

#ifndef VEXILO_VERSION
#error "VEXILO_VERSION must be defined by the build"
#endif

namespace vexilo::swap {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProgram = "vexilo-swap";

// runSwap prints the help pieces in the order they stand here. Adjacent raw literals are joined by
// the compiler, which lets the Thunar options be left out on Windows without splitting the
// constant.
constexpr std::string_view kHelpOptions = R"(Usage: vexilo-swap [OPTION]... FILE...
Hide pictures from ordinary viewers, or show them again, by swapping the first
64 bytes of each FILE in pairs, in place. Swapping twice gives the file back
exactly; nothing else in it is touched and no file is ever created.

With neither --hide nor --unhide, every FILE is toggled, whatever it holds.
A file reached twice (named twice, or through a link) is swapped once.

Options:
      --hide        swap only pictures that are plain (viewable)
      --unhide      swap only pictures that are scrambled (hidden)
      --status      print each file's state and change nothing: "plain",
                    "scrambled" or "unknown", padded to 9 columns, a space,
                    then the path
      --cat         write each FILE to standard output as it reads once
                    unhidden, and change nothing: a scrambled picture with its
                    header swapped back, a plain one as it is; a file in no
                    known format is refused
      --force       with --cat, swap back the header of a file in no known
                    format too
  -r, --recursive   go through folders and everything below them
  -a, --all         with -r, also take dot files and go into dot folders
  -n, --dry-run     say what would change, and which thumbnails would be
                    removed, and change nothing
  -v, --verbose     name each file as it is changed, and each thumbnail
                    removed
      --notify-errors  also show the files that could not be handled in a
                    box (run from a file manager, standard error is seen by
                    nobody); the box is the vexilo program's
)"
#ifndef _WIN32
R"(      --add-thunar-actions  add Vexilo's hide, show-again and view actions
                    to Thunar's menu: to $XDG_CONFIG_HOME/Thunar/uca.xml (or
                    ~/.config/Thunar/uca.xml), started from Thunar's defaults
                    when there is none yet; takes no FILE
      --remove-thunar-actions  take them out of that file again
)"
#endif
R"(  -h, --help        print this help and exit
  -V, --version     print the version and exit
)";

#ifdef _WIN32
constexpr std::string_view kHelpFiles = R"(With --hide or --unhide any other file is left alone, and said so on
standard error. Only files on a disk, or links to them, are read or changed:
each name is first opened with no access at all and asked what it is, and
only a file is then opened again for reading or writing; folders, devices
and pipes are refused. Names are taken whole (as "\\?\" paths), so long
paths work and names such as con.jpg or nul are files like any other. Links
and junctions to folders are followed only when named on the command line.
An empty file is never written.

Windows keeps the thumbnails Explorer shows in a cache of its own, which is
not touched. Hiding keeps a picture from ordinary viewers; it is not
encryption: anyone who knows the trick can undo it.

)";
#else
constexpr std::string_view kHelpFiles = R"(With --hide or --unhide any other file is left alone, and said so on
standard error. Only regular files, or links to them, are read or changed:
FIFOs, devices and sockets are refused before they are opened at all (each
name is first looked at through an O_PATH descriptor, and only a regular file
is then opened, through /proc/self/fd). Files on kernel file systems such as
/proc and /sys are refused the same way, and -r does not go into them. Links
to folders are followed only when named on the command line. An empty file
is never written.

A file whose header is swapped also loses its thumbnails in the desktop's
shared thumbnail cache ($XDG_CACHE_HOME/thumbnails, or ~/.cache/thumbnails),
where file managers and picture viewers would still show it: those under each
name that led to it (as given, made absolute, and with its links resolved),
also a name skipped as the same file. Names not used in the run, such as a
hard link elsewhere, are not known and keep theirs. A thumbnail that cannot
be removed is named on standard error; the exit status stays as it is.

Hiding keeps a picture from ordinary viewers and from that shared cache. It
is not encryption: anyone who knows the trick can undo it. Other programs'
own private caches are not touched.

--add-thunar-actions and --remove-thunar-actions change those three actions
only: every other byte of the file stays as it was. A file that is not
well-formed XML with <actions> at its root is left as it is, and the reason
said. The new text is written to a file beside the old one, which is then
renamed over it. A running Thunar shows the change once it is started again.

Printed paths escape a backslash as \\ and control characters as \n, \t or
\ooo (octal), so every file stays on one line.

)";
#endif

constexpr std::string_view kHelpEnd = R"(If a write fails part way (a full disk, a file-size limit), the bytes already
written are put back, so a header is never left half swapped; if even that
fails, the message says the file's first bytes may be mixed.

Two programs toggling the same file at the same instant may cancel one
toggle; the file stays whole, and one more toggle restores it.

Exit status:
  0  every file was handled
  1  some file could not be handled; each is named on standard error (or the
     Thunar actions file was left as it was, for the reason given)
  2  the command line was wrong
)";
#ifndef _WIN32
constexpr std::string_view kHelpSignal = R"(  141 (killed by SIGPIPE) when the reader of standard output went away early,
     as for cat
)";
#endif

// Thrown while parsing and caught in parseArguments. The message carries neither the program name
// nor a line break, since runSwap adds both.
struct UsageError {
    std::string message;
};

bool editsThunarActions(Action action)
{
    return action == Action::AddThunarActions || action == Action::RemoveThunarActions;
}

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

// Compares the whole argument, dashes included, so abbreviations such as --dry are rejected. Each
// action option overwrites the action and raises the count, which is how parseOrThrow notices
// later that an earlier choice was overwritten.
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
    } else if (name == "--cat") {
        o.action = Action::Cat;
        ++actions;
#ifndef _WIN32
    } else if (name == "--add-thunar-actions") {
        o.action = Action::AddThunarActions;
        ++actions;
    } else if (name == "--remove-thunar-actions") {
        o.action = Action::RemoveThunarActions;
        ++actions;
#endif
    } else if (name == "--force") {
        o.force = true;
    } else if (name == "--recursive") {
        o.recursive = true;
    } else if (name == "--all") {
        o.all = true;
    } else if (name == "--dry-run") {
        o.dryRun = true;
    } else if (name == "--verbose") {
        o.verbose = true;
    } else if (name == "--notify-errors") {
        o.notifyErrors = true;
    } else if (name == "--help") {
        o.help = true;
    } else if (name == "--version") {
        o.version = true;
    } else {
        throw UsageError{"unrecognised option '" + std::string(name) + "'"};
    }
}

// Reads the arguments first and checks combinations afterwards, so the order of the options makes
// no difference to those checks. An unknown option throws during the first stage, even when --help
// is also present.
SwapOptions parseOrThrow(const std::vector<std::string>& args)
{
    SwapOptions o;
    o.files.reserve(args.size());
    // Counts how often an action was given, not how many different ones: --hide --hide gives 2 and
    // is rejected like --hide --unhide.
    int actions = 0;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        // A lone "-" is an ordinary file name here, not standard input. The empty test must come
        // before front(), which needs a character. After "--" even -x.jpg is a file.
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
    // Help and version win over the checks below, so --hide --unhide --help still prints the help,
    // and neither needs a FILE.
    if (o.help || o.version)
        return o;
    if (actions > 1)
        throw UsageError{"--hide, --unhide, --status, --cat and the Thunar actions options exclude each other"};
    if (editsThunarActions(o.action)) {
        if (!o.files.empty() || o.recursive || o.all || o.dryRun || o.verbose || o.force || o.notifyErrors)
            throw UsageError{"--add-thunar-actions and --remove-thunar-actions take no FILE and no other option"};
        return o;
    }
    if (o.force && o.action != Action::Cat)
        throw UsageError{"--force goes with --cat only"};
    // The lines of -n and -v go to the same stream as the picture's bytes and would be mixed into
    // them.
    if (o.action == Action::Cat && (o.recursive || o.dryRun || o.verbose))
        throw UsageError{"--cat takes neither -r, -n nor -v"};
    if (o.files.empty())
        throw UsageError{"no file given"};
    return o;
}

std::string_view stateName(HeaderState state)
{
    switch (state) {
    case HeaderState::Plain: return "plain";
    case HeaderState::Hidden: return "scrambled";
    case HeaderState::Unknown: break;
    }
    return "unknown";
}

// Swapping plain makes it hidden and the other way round; "toggle" when the
// file is no picture we know.
std::string_view verbFor(std::optional<HeaderState> before, bool past)
{
    if (before == HeaderState::Plain)
        return past ? "hidden" : "hide";
    if (before == HeaderState::Hidden)
        return past ? "unhidden" : "unhide";
    return past ? "toggled" : "toggle";
}

Selection selectionFor(Action action)
{
    switch (action) {
    case Action::Hide: return Selection::PlainOnly;
    case Action::Unhide: return Selection::HiddenOnly;
    case Action::HideOrShow:
    case Action::Status:
    case Action::Cat:
    case Action::AddThunarActions:
    case Action::RemoveThunarActions: break;
    }
    return Selection::Any;
}

// Tells a folder from a real failure. Visitors pass this answer on as Visit::IsFolder, and the
// walker then decides whether to go in or refuse.
bool isFolder(const FileError& error)
{
    return error.step == FileStep::Open && error.code == std::errc::is_a_directory;
}

class Run {
public:
    Run(const SwapOptions& options, std::ostream& out, std::ostream& err)
        : options_(options), out_(out), err_(err), hider_(options.verbose)
    {
        hider_.reserve(options.files.size());
    }

    int operator()()
    {
        forEachTarget(
            options_.files, {options_.recursive, options_.all}, hider_.pseudoFileSystems(),
            [this](const fs::path& path) { return handle(path); },
            [this](const FileError& error) { refuse(error); });
        return failures_ == 0 ? kExitOk : kExitSomeFailed;
    }

    // What could not be handled, or was left alone, for --notify-errors.
    const std::vector<Problem>& problems() const { return problems_; }

private:
    Visit handle(const fs::path& path)
    {
        switch (options_.action) {
        case Action::Status:
            return showStatus(path);
        case Action::Cat:
            cat(path);
            return Visit::Done;
        case Action::HideOrShow:
        case Action::Hide:
        case Action::Unhide:
        case Action::AddThunarActions:
        case Action::RemoveThunarActions:
            break;
        }
        return change(path);
    }

    Visit showStatus(const fs::path& path)
    {
        const FileResult<HeaderState> state = hider_.state(path);
        if (!state) {
            if (isFolder(state.error()))
                return Visit::IsFolder;
            fail(path, state.error().reason(), state.error().code);
            return Visit::Done;
        }
        std::string name(stateName(*state));
        name.resize(9, ' ');
        out_ << name << ' ' << printablePath(pathText(path)) << '\n';
        return Visit::Done;
    }

    void cat(const fs::path& path)
    {
        const FileResult<void> copied = hider_.copyUnhidden(path, options_.force, out_);
        if (!out_)
            return; // reported once, after the run
        if (!copied)
            fail(path, copied.error().reason(), copied.error().code);
    }

    Visit change(const fs::path& path)
    {
        const Selection selection = selectionFor(options_.action);
        const HideOutcome outcome
            = options_.dryRun ? hider_.predict(path, selection) : hider_.hideOrShow(path, selection);
        switch (outcome.kind) {
        case HideOutcome::Kind::Changed:
            if (options_.dryRun)
                out_ << "would " << verbFor(outcome.before, false) << ": " << printablePath(pathText(path)) << '\n';
            else if (options_.verbose)
                out_ << verbFor(outcome.before, true) << ": " << printablePath(pathText(path)) << '\n';
            clearThumbnails(path);
            break;
        case HideOutcome::Kind::AlreadyDone:
            note(path, "skipped: same file as one already handled");
            // This name may name thumbnails of its own.
            if (outcome.changedEarlier)
                clearThumbnails(path);
            break;
        case HideOutcome::Kind::NotWanted:
            if (options_.verbose)
                out_ << "already " << (options_.action == Action::Hide ? "hidden" : "plain") << ": "
                     << printablePath(pathText(path)) << '\n';
            break;
        case HideOutcome::Kind::Unknown:
            note(path, "skipped: " + make_error_code(FileRefusal::UnknownFormat).message());
            problems_.push_back({path, make_error_code(FileRefusal::UnknownFormat)});
            break;
        case HideOutcome::Kind::Failed: {
            const FileError& error = *outcome.error;
            if (isFolder(error))
                return Visit::IsFolder;
            const bool unwritable = options_.dryRun && error.step == FileStep::Write;
            fail(path, (unwritable ? "cannot be written: " : "") + error.reason(), error.code);
            break;
        }
        }
        return Visit::Done;
    }

    // A changed file's thumbnails leave the shared cache (a dry run names
    // them). One that stays is said on standard error; the file itself was
    // handled, so the exit status does not change.
    void clearThumbnails(const fs::path& path)
    {
        const ThumbnailSweep sweep = options_.dryRun ? thumbnails_.find(path) : thumbnails_.remove(path);
        if (options_.dryRun || options_.verbose)
            for (const fs::path& thumbnail : sweep.thumbnails)
                out_ << (options_.dryRun ? "would remove thumbnail: " : "removed thumbnail: ")
                     << printablePath(pathText(thumbnail)) << '\n';
        for (const ThumbnailFailure& failure : sweep.failures) {
            // Goes into problems_ without raising failures_, so the notifier can be called in a
            // run that exits with 0.
            problems_.push_back({failure.path, failure.error});
            // A folder that could not be read is the subject of its own line. Otherwise the line
            // starts with the picture and names the thumbnail inside it, so the reader knows which
            // picture is concerned.
            if (failure.step == ThumbnailFailure::Step::ReadFolder)
                note(failure.path, "thumbnail folder not read: " + failure.error.message());
            else
                note(path, "thumbnail not removed: " + printablePath(pathText(failure.path)) + ": " + failure.error.message());
        }
    }

    void note(const fs::path& path, std::string_view what)
    {
        err_ << kProgram << ": " << printablePath(pathText(path)) << ": " << what << '\n';
    }

    // A path the walk did not hand over. A folder is refused so only when it
    // was named without -r: inside a walk, a file replaced by a folder.
    void refuse(const FileError& error)
    {
        const bool namedFolder = error.code == FileRefusal::Folder && !options_.recursive;
        fail(error.path, namedFolder ? error.reason() + " (use -r to go through it)" : error.reason(), error.code);
    }

    // The one place that raises failures_, which keeps the count, the message and the problem list
    // in step.
    void fail(const fs::path& path, std::string_view reason, std::error_code code)
    {
        ++failures_;
        note(path, reason);
        problems_.push_back({path, code});
    }

    const SwapOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    Hider hider_;
    ThumbnailCache thumbnails_;
    int failures_ = 0;
    std::vector<Problem> problems_;
};

} // namespace

ParsedArguments parseArguments(const std::vector<std::string>& args)
{
    try {
        return {parseOrThrow(args), {}};
    } catch (const UsageError& e) {
        return {std::nullopt, e.message};
    }
}

int runSwap(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Notifier& notify)
{
    const ParsedArguments parsed = parseArguments(args);
    if (!parsed.options) {
        err << kProgram << ": " << parsed.error << '\n'
            << "Try '" << kProgram << " --help' for more information.\n";
        return kExitUsage;
    }
    const SwapOptions& options = *parsed.options;
    if (options.help) {
        out << kHelpOptions << "\nPictures are recognised by their first bytes, as written and as swapped:\n"
            << padlockFormatNames() << ".\n" << kHelpFiles << kHelpEnd;
#ifndef _WIN32
        out << kHelpSignal;
#endif
        return kExitOk;
    }
    if (options.version) {
        out << kProgram << ' ' << VEXILO_VERSION << '\n';
        return kExitOk;
    }
#ifndef _WIN32
    // Thunar is a file manager of Linux desktops; Windows has none of it.
    if (editsThunarActions(options.action))
        return changeThunarActions(
            options.action == Action::AddThunarActions ? ActionsChange::Add : ActionsChange::Remove, out, err);
#endif
    Run run(options, out, err);
    int status = run();
    if (options.notifyErrors && notify && !run.problems().empty())
        notify(run.problems());
    out.flush();
    if (!out) {
        err << kProgram << ": standard output: write error\n";
        status = kExitSomeFailed;
    }
    return status;
}

std::vector<std::string> failureArguments(const std::vector<Problem>& problems)
{
    std::vector<std::string> arguments;
    for (const Problem& problem : problems) {
        // Numbers from different categories can coincide, so a letter keeps them apart: ENOENT, 2
        // on Linux, becomes "E2", while a refusal numbered 2 becomes "R2".
        const bool refusal = problem.reason.category() == fileRefusalCategory();
        // Two entries per problem, reason first, so 3 problems give 6 arguments. The path goes
        // without the escapes of printablePath.
        arguments.push_back((refusal ? "R" : "E") + std::to_string(problem.reason.value()));
        arguments.push_back(pathText(problem.path));
    }
    return arguments;
}

// On Windows the backslash is the separator, and no name holds a control
// character to be told apart from an escape.
#ifdef _WIN32
constexpr bool kEscapeBackslash = false;
#else
// Without this a name holding a real backslash and an n would look the same as one holding a line
// break.
constexpr bool kEscapeBackslash = true;
#endif

std::string printablePath(const std::string& path)
{
    std::string shown;
    shown.reserve(path.size());
    for (const char c : path) {
        // char may be signed, and a byte such as 0xC3 would then be negative and pass for a
        // control character in the test against 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' && kEscapeBackslash) {
            shown += "\\\\";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            // A backslash, three digits and the closing null make 5. Three octal digits hold any
            // byte: 0x1B prints as \033 and 0x7F as \177.
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            shown += octal;
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace vexilo::swap
