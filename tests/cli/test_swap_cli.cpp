// vexilo-swap run in-process: options, selections, refusals and walks.

#include "cli/swap_cli.h"
#include "core/fs/file_error.h"
#include "support/child_process.h"
#include "support/open_watch.h"
#include "support/picture_bytes.h"
#include "support/scratch_folder.h"
#include "support/thumbnail_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vexilo::swap {
namespace {

namespace fs = std::filesystem;
using test::ByteVector;

// Everything one call leaves behind: the exit status and the full text of both streams, so tests
// can compare standard output and standard error separately and exactly.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// Calls runSwap in the test's own process with string streams in place of the terminal. The
// arguments start with the first option or file, with no program name in front. No notifier is
// passed, so the --notify-errors tests call runSwap themselves.
Result run(std::vector<std::string> args)
{
    std::ostringstream out, err;
    const int status = runSwap(args, out, err);
    return {status, out.str(), err.str()};
}

std::string p(const fs::path& path) { return path.string(); }

// Counts occurrences of piece, searching on from one character after each hit, so overlapping ones
// count too: "aa" occurs twice in "aaa". The tests use it to show that a message comes exactly as
// often as expected, not merely that it is there.
int countOf(const std::string& text, const std::string& piece)
{
    int n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// Blocking on a FIFO would hang the test run; SIGALRM ends it with a failure.
using test::HangGuard;

// A folder of files with known contents, to check what changed afterwards.
class SwapCli : public ::testing::Test {
protected:
    fs::path add(const std::string& name, const ByteVector& bytes)
    {
        const fs::path path = dir_ / name;
        fs::create_directories(path.parent_path());
        test::writeBytes(path, bytes);
        original_[path] = bytes;
        return path;
    }
    fs::path plainPng(const std::string& name) { return add(name, test::pngBytes()); }
    fs::path plainJpeg(const std::string& name) { return add(name, test::jpegBytes()); }
    fs::path hiddenPng(const std::string& name) { return add(name, test::swappedHeader(test::pngBytes())); }
    fs::path hiddenGif(const std::string& name) { return add(name, test::swappedHeader(test::gifBytes())); }
    fs::path text(const std::string& name) { return add(name, test::textBytes()); }

    // The path must be one that add() returned, or compare equal to it: at() throws for a path
    // that was never recorded, such as a link or a FIFO made directly by a test.
    bool unchanged(const fs::path& path) const { return test::readBytes(path) == original_.at(path); }
    // True after an odd number of header swaps, since a second swap restores the recorded bytes.
    // It also compares everything after the header, so damage to the rest of the file makes it
    // false.
    bool swapped(const fs::path& path) const
    {
        return test::readBytes(path) == test::swappedHeader(original_.at(path));
    }
    // Covers every file made through add() so far, including those the run was not given. A test
    // that removes one of its files has to check the others one by one instead.
    void expectAllUnchanged() const
    {
        for (const auto& [path, bytes] : original_)
            EXPECT_TRUE(unchanged(path)) << path;
    }

    test::ScratchFolder dir_;
    // Contents as first written, keyed by the full path below dir_. The runs under test never
    // update it, so it stays the reference across several runs in one test.
    std::map<fs::path, ByteVector> original_;
};

// --- Command line ----------------------------------------------------------

struct UsageCase {
    std::string name;
    // The word "FILE" stands for a real picture, whose path is known only once the fixture exists;
    // the test body puts it in.
    std::vector<std::string> args;
    // A piece of the expected message, enough to tell which rule refused the command line.
    std::string errorPart;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UsageCase. It makes a failing case show its name instead of a dump of the struct.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

// SwapCli already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class UsageErrors : public SwapCli, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageErrors, ExitTwoAndTouchNothing)
{
    // A picture exists even for the cases that name no file, so the last check always has
    // something that a wrongly accepted command line could have changed.
    const fs::path picture = plainPng("a.png");
    // A copy, because GetParam() gives a const reference and the placeholder is replaced in place.
    std::vector<std::string> args = GetParam().args;
    for (auto& a : args)
        if (a == "FILE")
            a = p(picture);

    const Result r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().errorPart), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << "a usage error points at --help";
    // Help goes to standard output only when asked for with --help; a usage error must leave that
    // stream empty so that a pipe does not receive it.
    EXPECT_EQ(r.out, "");
    expectAllUnchanged();
}

// UnknownShort bundles a known letter with an unknown one, and only 'x' may be blamed.
// OptionAfterFile shows that options are still recognised after a file name. The last function
// turns each case name into part of the test name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, UsageErrors,
    ::testing::Values(UsageCase{"NoArguments", {}, "no file given"},
                      UsageCase{"OnlyOptions", {"-r", "--hide"}, "no file given"},
                      UsageCase{"UnknownLong", {"--frobnicate", "FILE"}, "'--frobnicate'"},
                      UsageCase{"UnknownShort", {"-rx", "FILE"}, "-- 'x'"},
                      UsageCase{"HideAndUnhide", {"--hide", "--unhide", "FILE"}, "exclude each other"},
                      UsageCase{"StatusAndHide", {"--status", "--hide", "FILE"}, "exclude each other"},
                      UsageCase{"OptionAfterFile", {"FILE", "--bogus"}, "'--bogus'"},
                      UsageCase{"CatAndStatus", {"--cat", "--status", "FILE"}, "exclude each other"},
                      UsageCase{"ForceWithoutCat", {"--force", "FILE"}, "--force goes with --cat"},
                      UsageCase{"CatRecursive", {"--cat", "-r", "FILE"}, "--cat takes neither"},
                      UsageCase{"CatDryRun", {"--cat", "-n", "FILE"}, "--cat takes neither"}),
    [](const ::testing::TestParamInfo<UsageCase>& item) { return item.param.name; });

TEST_F(SwapCli, HelpReadsLikeASynopsis)
{
    const Result r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    // Searching backwards from position 0 can only match at position 0, so this demands that the
    // output begins with the usage line.
    EXPECT_EQ(r.out.rfind("Usage: vexilo-swap [OPTION]... FILE...\n", 0), 0u) << r.out;
    for (const char* part : {"--hide", "--unhide", "--status", "-r, --recursive", "-a, --all",
                             "-n, --dry-run", "--version", "Exit status:", "  2  "})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
    EXPECT_EQ(r.err, "");
}

TEST_F(SwapCli, VersionComesFromTheProject)
{
    const Result r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    // The preprocessor joins the macro to the literals on both sides, so it must expand to a
    // string literal; a bare number would not compile.
    EXPECT_EQ(r.out, "vexilo-swap " VEXILO_EXPECTED_VERSION "\n");
}

TEST_F(SwapCli, DoubleDashEndsOptions)
{
    const fs::path odd = plainPng("--hide");
    const Result r = run({"--", p(odd)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(swapped(odd));
}

// --- Selections ---------------------------------------------------------------

TEST_F(SwapCli, PlainRunTogglesEveryFileWhateverItHolds)
{
    const fs::path a = plainPng("a.png"), b = hiddenGif("b.gif"), c = text("c.txt");
    const fs::path empty = add("empty", {});
    const Result r = run({p(a), p(b), p(c), p(empty)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(swapped(a));
    EXPECT_TRUE(swapped(b));
    EXPECT_TRUE(swapped(c));
    EXPECT_TRUE(unchanged(empty));
}

TEST_F(SwapCli, HideSwapsOnlyPlainPicturesAndNamesUnknownOnes)
{
    const fs::path plain1 = plainPng("1.png"), hidden = hiddenPng("2.png");
    const fs::path notes = text("3.txt"), plain2 = plainJpeg("4.jpg");
    const Result r = run({"--hide", p(plain1), p(hidden), p(notes), p(plain2)});

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(swapped(plain1));
    EXPECT_TRUE(unchanged(hidden));
    EXPECT_TRUE(unchanged(notes));
    EXPECT_TRUE(swapped(plain2));
    EXPECT_EQ(r.err, "vexilo-swap: " + p(notes) + ": skipped: not a picture in a known format\n");

    // Running it again finds nothing left to hide.
    const Result again = run({"--hide", p(plain1), p(hidden), p(plain2)});
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(swapped(plain1));
    EXPECT_TRUE(unchanged(hidden));
}

TEST_F(SwapCli, UnhideSwapsOnlyHiddenPictures)
{
    const fs::path plain = plainPng("1.png"), hidden1 = hiddenPng("2.png");
    const fs::path notes = text("3.txt"), hidden2 = hiddenGif("4.gif");
    const Result r = run({"--unhide", p(plain), p(hidden1), p(notes), p(hidden2)});

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(unchanged(plain));
    EXPECT_TRUE(swapped(hidden1)); // swapping back gives the plain picture
    EXPECT_EQ(test::readBytes(hidden1), test::pngBytes());
    EXPECT_TRUE(unchanged(notes));
    EXPECT_EQ(test::readBytes(hidden2), test::gifBytes());
    EXPECT_EQ(countOf(r.err, "skipped"), 1) << r.err;
    EXPECT_NE(r.err.find(p(notes)), std::string::npos);
}

TEST_F(SwapCli, VerboseNamesWhatHappened)
{
    const fs::path plain = plainPng("1.png"), hidden = hiddenPng("2.png"), notes = text("3.txt");
    const Result r = run({"-v", p(plain), p(hidden), p(notes)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "hidden: " + p(plain) + "\nunhidden: " + p(hidden) + "\ntoggled: " + p(notes) + "\n");
}

TEST_F(SwapCli, SameFileTwiceIsSwappedOnce)
{
    const fs::path a = plainPng("a.png");
    // A relative link target is resolved from the folder of the link, so this leads to a.png
    // beside it.
    fs::create_symlink("a.png", dir_ / "alias.png");
    const Result r = run({p(a), p(a), p(dir_ / "alias.png")});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(swapped(a));
    // Three swaps would leave the file in the same state as one, so the contents alone cannot
    // prove the point. The two skip messages, for the repeated name and for the link, show that
    // only the first name caused a swap.
    EXPECT_EQ(countOf(r.err, "same file"), 2) << r.err;
}

// --- Files that cannot be handled -----------------------------------------

TEST_F(SwapCli, BadFilesInTheMiddleAreNamedAndTheRestIsDone)
{
    const fs::path first = plainPng("1.png"), last = hiddenPng("9.png");
    const fs::path pipe = dir_ / "pipe", folder = dir_ / "folder", missing = dir_ / "missing.png";
    const fs::path dangling = dir_ / "dangling.png";
    test::makeFifo(pipe);
    fs::create_directory(folder);
    fs::create_symlink("nowhere.png", dangling);

    HangGuard guard;
    for (const char* mode : {"--hide", "--unhide", "--status", "-n"}) {
        SCOPED_TRACE(mode);
        const Result r = run({mode, p(first), p(pipe), p(missing), p(folder), p(dangling)});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(p(pipe) + ": is a FIFO"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(p(missing) + ": No such file or directory"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(p(folder) + ": is a folder (use -r"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(p(dangling) + ": is a broken symbolic link"), std::string::npos) << r.err;
    }
    expectAllUnchanged(); // only the first file was asked for, and --hide then --unhide undid it

    const Result r = run({p(first), p(pipe), p(missing), p(folder), p(dangling), p(last)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(countOf(r.err, "\n"), 4) << r.err;
    EXPECT_TRUE(swapped(first));
    EXPECT_TRUE(swapped(last));
    EXPECT_FALSE(fs::exists(missing)) << "nothing is created";
    EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST_F(SwapCli, FileRemovedBeforeItsTurnIsNamed)
{
    const fs::path a = plainPng("a.png"), gone = plainPng("gone.png"), c = plainPng("c.png");
    // The record in original_ remains although the file is gone, so the checks below name the two
    // surviving files instead of using expectAllUnchanged().
    fs::remove(gone);
    const Result r = run({"--hide", p(a), p(gone), p(c)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vexilo-swap: " + p(gone) + ": No such file or directory\n");
    EXPECT_TRUE(swapped(a));
    EXPECT_TRUE(swapped(c));
    EXPECT_FALSE(fs::exists(gone));
}

// --- Walking folders -----------------------------------------------------------

class SwapTree : public SwapCli {
protected:
    void SetUp() override
    {
        top = plainPng("tree/top.png");
        dotFile = plainPng("tree/.secret.png");
        inDotDir = plainJpeg("tree/.cache/thumb.jpg");
        deep = plainJpeg("tree/sub/deeper/deep.jpg");
        hiddenAlready = hiddenPng("tree/sub/old.png");
        notes = text("tree/sub/notes.txt");
        fifo = dir_ / "tree/sub/pipe";
        test::makeFifo(fifo);
        outside = plainPng("outside/other.png");
        fs::create_directory_symlink("../../outside", dir_ / "tree/sub/link-to-folder");
        fs::create_symlink("../top.png", dir_ / "tree/sub/link-to-top.png");
    }

    fs::path top, dotFile, inDotDir, deep, hiddenAlready, notes, fifo, outside;
};

TEST_F(SwapTree, WalksSkippingDotEntriesAndRefusingTheFifo)
{
    HangGuard guard;
    const Result r = run({"-r", "--hide", p(dir_ / "tree")});
    EXPECT_EQ(r.status, 1) << "the FIFO could not be handled";
    EXPECT_TRUE(swapped(top));
    EXPECT_TRUE(swapped(deep));
    EXPECT_TRUE(unchanged(hiddenAlready));
    EXPECT_TRUE(unchanged(notes));
    EXPECT_TRUE(unchanged(dotFile));
    EXPECT_TRUE(unchanged(inDotDir));
    EXPECT_TRUE(unchanged(outside)) << "links to folders are not followed inside a walk";
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_NE(r.err.find(p(fifo) + ": is a FIFO"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(p(notes) + ": skipped"), std::string::npos) << r.err;
    // Dot entries are passed over without a message; only what the walk considered is reported.
    EXPECT_EQ(r.err.find(".secret"), std::string::npos) << r.err;
    // sub/link-to-top.png comes first and hides top.png; top.png itself is then
    // recognised as the same file instead of being swapped back.
    EXPECT_NE(r.err.find(p(top) + ": skipped: same file"), std::string::npos) << r.err;
}

TEST_F(SwapTree, AllTakesDotFilesAndDotFolders)
{
    HangGuard guard;
    const Result r = run({"-r", "--all", "--hide", p(dir_ / "tree")});
    // With --all the walk still meets the FIFO, so the status is 1 although every picture in the
    // tree was taken.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(swapped(top));
    EXPECT_TRUE(swapped(dotFile));
    EXPECT_TRUE(swapped(inDotDir));
    EXPECT_TRUE(swapped(deep));
    // The option widens the walk to dot names only. A link to a folder met on the way is still not
    // followed.
    EXPECT_TRUE(unchanged(outside));
}

// The limits of a walk apply to what it finds, not to what the user names. Without --all, a dot
// file given directly is taken, and a link to a folder given directly is entered. No FIFO lies on
// either way, so the status is 0.
TEST_F(SwapTree, NamedHiddenFileAndNamedLinkToFolderAreTaken)
{
    const Result r = run({"-r", "--hide", p(dotFile), p(dir_ / "tree/sub/link-to-folder")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(swapped(dotFile));
    EXPECT_TRUE(swapped(outside));
}

TEST_F(SwapTree, WalkOrderIsByName)
{
    HangGuard guard;
    const Result r = run({"-r", "--status", p(dir_ / "tree")});
    // In the tree, "sub" sorts before "top.png", and in "sub" the order is deeper, link-to-folder,
    // link-to-top.png, notes.txt, old.png, pipe. The folder link gives no line, and the FIFO is
    // missing here but makes the status 1. States are padded to ten columns. The same picture
    // appears twice, under the link and under its own name, because --status does not skip
    // repeated files.
    const std::string expected = "plain     " + p(dir_ / "tree/sub/deeper/deep.jpg") + "\n"
        + "plain     " + p(dir_ / "tree/sub/link-to-top.png") + "\n"
        + "unknown   " + p(notes) + "\n"
        + "scrambled " + p(hiddenAlready) + "\n"
        + "plain     " + p(top) + "\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.status, 1);
    expectAllUnchanged();
}

// --- Changing nothing -------------------------------------------------------------

struct DryCase {
    // Empty for the plain toggle, which has no option of its own.
    std::string option; // the selection under test
    // Each line ends in a short file name, as the full path is not known until the test has made
    // its scratch folder.
    std::vector<std::string> wouldLines; // in file order; {} for none
};

void PrintTo(const DryCase& c, std::ostream* os) { *os << c.option; }

class DryRun : public SwapCli, public ::testing::WithParamInterface<DryCase> {};

TEST_P(DryRun, SaysWhatWouldChangeAndChangesNothing)
{
    const fs::path plain = plainPng("a.png"), hidden = hiddenGif("b.gif"), notes = text("c.txt");
    std::vector<std::string> args{"-n", p(plain), p(hidden), p(notes)};
    if (!GetParam().option.empty())
        args.insert(args.begin(), GetParam().option);

    const Result r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string expected;
    for (const std::string& line : GetParam().wouldLines) {
        const fs::path& which = line.ends_with("a.png") ? plain : line.ends_with("b.gif") ? hidden : notes;
        expected += line.substr(0, line.find(':') + 2) + p(which) + "\n";
    }
    EXPECT_EQ(r.out, expected);
    expectAllUnchanged();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DryRun,
    ::testing::Values(DryCase{"", {"would hide: a.png", "would unhide: b.gif", "would toggle: c.txt"}},
                      DryCase{"--hide", {"would hide: a.png"}},
                      DryCase{"--unhide", {"would unhide: b.gif"}}),
    [](const ::testing::TestParamInfo<DryCase>& item) {
        // Cuts the two dashes off, as a test name cannot contain them: "--hide" gives "hide". The
        // toggle case needs a word of its own because a test name cannot be empty.
        return item.param.option.empty() ? std::string("toggle") : item.param.option.substr(2);
    });

TEST_F(SwapCli, StatusPrintsStatesAndChangesNothing)
{
    const fs::path plain = plainJpeg("a.jpg"), hidden = hiddenPng("b.png"), notes = text("c.txt");
    const fs::path empty = add("d", {});
    const Result r = run({"--status", p(plain), p(hidden), p(notes), p(empty)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "plain     " + p(plain) + "\nscrambled " + p(hidden) + "\nunknown   " + p(notes)
                         + "\nunknown   " + p(empty) + "\n");
    EXPECT_EQ(r.err, "");
    expectAllUnchanged();
}

// --- Names that would break a line ------------------------------------------

TEST(PrintablePath, EscapesWhatWouldBreakALine)
{
    // Pairs of a path and the form it is shown in. Newline and tab get their letter escapes, other
    // control characters three octal digits: 0x1b is 27, shown as \033. A backslash is doubled, so
    // a real one cannot be mistaken for the start of an escape.
    const std::pair<std::string, std::string> cases[] = {
        {"/a/b.png", "/a/b.png"},
        {"/a/new\nline.png", "/a/new\\nline.png"},
        {"/a/tab\t.png", "/a/tab\\t.png"},
        {"/a/back\\slash.png", "/a/back\\\\slash.png"},
        {std::string("/a/\x01\x1b\x7f.png"), "/a/\\001\\033\\177.png"},
        {"/a/\xcd\xbc\xc6\xac.png", "/a/\xcd\xbc\xc6\xac.png"}, // other bytes pass as they are
        {"/a/图片.png", "/a/图片.png"},
    };
    for (const auto& [path, shown] : cases)
        EXPECT_EQ(printablePath(path), shown);
}

TEST_F(SwapCli, StatusGivesEveryFileOneLine)
{
    const fs::path lined = plainPng("new\nline.png"), tabbed = hiddenPng("a\tb.png");
    const fs::path slashed = text("back\\slash.txt");
    const Result r = run({"--status", p(lined), p(tabbed), p(slashed)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "plain     " + p(dir_.path()) + "/new\\nline.png\nscrambled " + p(dir_.path()) + "/a\\tb.png\nunknown   "
                         + p(dir_.path()) + "/back\\\\slash.txt\n");
    EXPECT_EQ(countOf(r.out, "\n"), 3);
    // Errors too: a missing name with a newline is one line of standard error.
    const Result missing = run({"--hide", p(dir_ / "gone\nname.png")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "vexilo-swap: " + p(dir_.path()) + "/gone\\nname.png: No such file or directory\n");
}

// --- Kernel files ----------------------------------------------------------------

TEST_F(SwapCli, KernelFilesAreRefusedAndNotWalked)
{
    // Our own process name: writable, and harmless if the refusal fails.
    const fs::path comm = "/proc/self/comm";
    const ByteVector before = test::readBytes(comm);
    for (const char* mode : {"--hide", "--unhide", "--status", "-n", "-v"}) {
        SCOPED_TRACE(mode);
        const Result r = run({mode, p(comm)});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vexilo-swap: /proc/self/comm: is on a kernel file system (such as /proc or /sys), not "
                         "changed\n");
        EXPECT_EQ(r.out, "");
    }
    const Result both = run({p(comm)});
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(test::readBytes(comm), before);

    const Result walk = run({"-r", "--status", "/proc/self"});
    EXPECT_EQ(walk.status, 1);
    EXPECT_EQ(walk.out, "");
    EXPECT_EQ(walk.err, "vexilo-swap: /proc/self: is on a kernel file system (such as /proc or /sys), not changed\n");
}

// --- What must not even be opened ----------------------------------------

// A name that leads to a FIFO, a device or a kernel file is refused before it
// is opened, in every mode: opening a device can act by itself.
TEST_F(SwapCli, LinksToWhatMustNotBeOpenedAreRefusedUnopened)
{
    // Looked up by the name of each target with at(), which throws if unopenableTargets() returns
    // one that has no reason here. A new target needs an entry in this map.
    const std::map<std::string, std::string> reasons{
        {"FIFO", "is a FIFO (named pipe), not a regular file"},
        {"zero device", "is a device, not a regular file"},
        {"/proc/self/mem", "is on a kernel file system (such as /proc or /sys), not changed"},
    };
    // The empty list is the plain toggle. Forced --cat is included because --force lifts the
    // refusal of unknown formats, and must not lift this one.
    const std::vector<std::vector<std::string>> modes{{}, {"--hide"}, {"--unhide"}, {"--status"},
                                                      {"--cat"}, {"--cat", "--force"}, {"-n"}};
    HangGuard guard;
    for (const test::UnopenableTarget& target : test::unopenableTargets(dir_.path())) {
        const fs::path link = dir_ / "link.png";
        fs::create_symlink(target.path, link);
        // Made anew for each target and set up before the first run, so an open during any of the
        // modes is noticed.
        test::OpenWatch watch;
        watch.watch(target.path);
        // Taken by value, since the link is appended to the arguments and the table of modes has
        // to stay as it is for the next target.
        for (std::vector<std::string> args : modes) {
            SCOPED_TRACE(target.name + (args.empty() ? "" : " " + args.front()));
            args.push_back(p(link));
            const Result r = run(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            // The message names the link as the user gave it, while the reason describes what it
            // leads to.
            EXPECT_EQ(r.err, "vexilo-swap: " + p(link) + ": " + reasons.at(target.name) + "\n");
            EXPECT_FALSE(watch.opened());
        }
        // The next target uses the same link name, and create_symlink() throws if the name is
        // taken.
        fs::remove(link);
    }
}

// A socket cannot be opened at all (ENXIO); judged unopened it is named for
// what it is.
TEST_F(SwapCli, NamedSocketIsSaidToBeASocket)
{
    const fs::path path = dir_ / "s.png";
    // Has to live until the end of the test so that the name belongs to a bound socket during both
    // runs.
    const test::BoundSocket listening(path);
    for (const std::vector<std::string>& args : {std::vector<std::string>{p(path)},
                                                 std::vector<std::string>{"--cat", p(path)}}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vexilo-swap: " + p(path) + ": is a socket, not a regular file\n");
    }
}

TEST_F(SwapCli, EmptyFileIsDoneWithoutAWrite)
{
    const fs::path empty = add("empty.png", {});
    // A day back, so that any write during the run would move the time visibly away from it.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(empty, past);
    const Result r = run({"-v", p(empty)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "toggled: " + p(empty) + "\n");
    // Exact equality needs a file system that stores times as finely as the file clock counts
    // them.
    EXPECT_EQ(fs::last_write_time(empty), past);
}

// --- Looking at a hidden picture -----------------------------------------------

// A picture signature followed by filler, `size` bytes in all.
ByteVector pngOfSize(std::size_t size)
{
    ByteVector bytes = test::pngBytes();
    bytes.resize(size);
    for (std::size_t i = 16; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    return bytes;
}

TEST_F(SwapCli, CatGivesThePictureAsItReadsUnhiddenAndChangesNothing)
{
    // From a file with no filler, over both sides of 64 bytes, to one of 300000. The size becomes
    // part of the file names, so all ten files exist together for the final check.
    for (const std::size_t size : {std::size_t{16}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                                   std::size_t{300000}}) {
        SCOPED_TRACE(size);
        const ByteVector picture = pngOfSize(size);
        const fs::path hidden = add("hidden" + std::to_string(size) + ".png", test::swappedHeader(picture));
        const fs::path plain = add("plain" + std::to_string(size) + ".png", picture);
        const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
        fs::last_write_time(hidden, past);
        fs::last_write_time(plain, past);

        // A hidden and a plain copy of the same picture in one run: the first must be swapped back
        // on the way out, the second passed through as it is. Both then read the same, with
        // nothing between them.
        const Result r = run({"--cat", p(hidden), p(plain)});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string once(picture.begin(), picture.end());
        // A plain truth check instead of EXPECT_EQ, which on failure would print both strings, up
        // to 600000 bytes each.
        EXPECT_TRUE(r.out == once + once) << "output differs from the picture twice";
        EXPECT_EQ(fs::last_write_time(hidden), past);
        EXPECT_EQ(fs::last_write_time(plain), past);
    }
    expectAllUnchanged();
}

TEST_F(SwapCli, CatOfFilesTooShortToJudgeGivesThemAsTheyAre)
{
    const fs::path empty = add("empty", {}), one = add("one", {0x42});
    const Result r = run({"--cat", p(empty), p(one)});
    EXPECT_EQ(r.status, 0) << r.err;
    // Nothing from the empty file, then the single byte of the other. Unlike a text file, neither
    // is refused as an unknown format.
    EXPECT_EQ(r.out, "\x42");
}

TEST_F(SwapCli, CatRefusesUnknownFilesUnlessForced)
{
    const fs::path notes = text("notes.txt");
    const Result refused = run({"--cat", p(notes)});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "vexilo-swap: " + p(notes) + ": not a picture in a known format\n");

    // Forced, the header is swapped back as for a hidden picture of a format
    // not recognised here.
    const Result forced = run({"--cat", "--force", p(notes)});
    EXPECT_EQ(forced.status, 0) << forced.err;
    const ByteVector expected = test::swappedHeader(test::textBytes());
    EXPECT_EQ(forced.out, std::string(expected.begin(), expected.end()));
    expectAllUnchanged();
}

TEST_F(SwapCli, CatRefusesFifosAndFolders)
{
    const fs::path pipe = dir_ / "pipe", folder = dir_ / "folder";
    test::makeFifo(pipe);
    fs::create_directory(folder);
    HangGuard guard;
    const Result r = run({"--cat", p(pipe), p(folder)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Both names are judged in one run, so the first refusal does not end it. The folder gets the
    // system's own wording here, without the hint at -r given in the other modes, as --cat does
    // not go with that option.
    EXPECT_EQ(r.err, "vexilo-swap: " + p(pipe) + ": is a FIFO (named pipe), not a regular file\nvexilo-swap: "
                         + p(folder) + ": Is a directory\n");
}

// --- Thumbnails in the shared cache --------------------------------------------

class SwapThumbnails : public SwapCli {
protected:
    // Declared in the derived fixture, so it is built after the scratch folder dir_ and destroyed
    // before it.
    test::ScratchThumbnailCache cache_;
};

using test::allExist;
using test::noneExist;

TEST_F(SwapThumbnails, HidingRemovesTheHiddenFilesThumbnailsAndNoOthers)
{
    // Thumbnails of a picture that is never named to the run. They prove that removal picks out
    // single files instead of emptying the cache.
    const std::vector<fs::path> neighbours = cache_.plant(plainPng("neighbour.png"));
    std::vector<std::string> args{"--hide"};
    std::vector<std::vector<fs::path>> planted;
    // Besides a simple name, these hold a blank, bytes beyond ASCII, '#' and '%', all of which
    // need escaping in a URI. A thumbnail looked up under a differently escaped name would be left
    // behind.
    for (const std::string name : {"plain.png", "with space.png", "\xe5\x9b\xbe\xe7\x89\x87.png",
                                   "\xcd\xbc\xc6\xac.png", "a#b.png", "100%.png"}) {
        const fs::path file = plainPng(name);
        planted.push_back(cache_.plant(file));
        args.push_back(p(file));
    }
    const Result r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // Starts at 1 because args[0] is "--hide"; the file in args[i] therefore belongs to planted[i
    // - 1].
    for (std::size_t i = 1; i < args.size(); ++i) {
        EXPECT_TRUE(swapped(args[i])) << args[i];
        EXPECT_TRUE(noneExist(planted[i - 1])) << args[i];
    }
    EXPECT_TRUE(allExist(neighbours));
}

// Only a file whose header was written loses its thumbnails: not one left
// alone, nor one reached again through another name, nor one refused.
TEST_F(SwapThumbnails, FilesLeftAloneKeepTheirThumbnails)
{
    const fs::path hidden = hiddenPng("hidden.png"), unknown = text("notes.txt"), plain = plainPng("plain.png");
    const fs::path hiddenAgain = dir_ / "hidden-again.png", missing = dir_ / "missing.png", pipe = dir_ / "pipe.png";
    ASSERT_EQ(::link(hidden.c_str(), hiddenAgain.c_str()), 0);
    test::makeFifo(pipe);
    const std::vector<fs::path> ofHidden = cache_.plant(hidden), ofUnknown = cache_.plant(unknown),
                                ofPlain = cache_.plant(plain), ofHiddenAgain = cache_.plant(hiddenAgain),
                                ofMissing = cache_.plantNamed(missing), ofPipe = cache_.plant(pipe);
    HangGuard guard;
    const Result r = run({"--hide", p(hidden), p(hiddenAgain), p(unknown), p(missing), p(pipe), p(plain)});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(allExist(ofHidden));
    EXPECT_TRUE(allExist(ofHiddenAgain));
    EXPECT_TRUE(allExist(ofUnknown));
    EXPECT_TRUE(allExist(ofMissing));
    EXPECT_TRUE(allExist(ofPipe));
    EXPECT_TRUE(noneExist(ofPlain));

    EXPECT_EQ(run({"--unhide", p(hidden)}).status, 0);
    EXPECT_TRUE(noneExist(ofHidden)) << "unhiding rewrites the header too";
}

TEST_F(SwapThumbnails, DryRunListsTheThumbnailsThatWouldGoAndVerboseThoseThatWent)
{
    const fs::path file = plainPng("a.png");
    const std::vector<fs::path> planted = cache_.plant(file);
    // The expected texts for both runs are built side by side: first the line for the picture,
    // then one for each thumbnail in the order in which they were planted.
    std::string wouldGo = "would hide: " + p(file) + "\n", went = "hidden: " + p(file) + "\n";
    for (const fs::path& thumbnail : planted) {
        wouldGo += "would remove thumbnail: " + p(thumbnail) + "\n";
        went += "removed thumbnail: " + p(thumbnail) + "\n";
    }

    // The dry run has to come first, while the thumbnails still exist. Checking that they survive
    // it also makes sure the second run has something to remove.
    const Result dry = run({"-n", "--hide", p(file)});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, wouldGo);
    EXPECT_TRUE(unchanged(file));
    EXPECT_TRUE(allExist(planted));

    const Result verbose = run({"-v", "--hide", p(file)});
    EXPECT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_EQ(verbose.out, went);
    EXPECT_TRUE(noneExist(planted));
}

// A folder in a thumbnail's place cannot be unlinked, not even by root.
TEST_F(SwapThumbnails, AThumbnailThatStaysIsNamedOnStandardErrorAndTheStatusStays)
{
    const fs::path file = plainPng("a.png");
    const std::vector<fs::path> planted = cache_.plant(file);
    const fs::path stuck = planted.back();
    fs::remove(stuck);
    // Replaces the last thumbnail by a folder that is not empty, so neither unlinking nor removing
    // an empty folder could get rid of it.
    fs::create_directories(stuck / "inside");

    const Result r = run({"--hide", p(file)});
    // Hiding the picture is what decides the status. A thumbnail that cannot be removed is
    // reported but does not turn the run into a failure.
    EXPECT_EQ(r.status, 0);
    // The reason is taken from the standard library instead of being typed out, so it matches the
    // system's own text for that error.
    EXPECT_EQ(r.err, "vexilo-swap: " + p(file) + ": thumbnail not removed: " + p(stuck) + ": "
                         + std::make_error_code(std::errc::is_a_directory).message() + "\n");
    EXPECT_TRUE(swapped(file));
    // All but the stuck one: a failure on one thumbnail must not keep the others from being
    // removed.
    EXPECT_TRUE(noneExist({planted.begin(), planted.end() - 1}));
}

// Every name on the command line that led to a changed file loses the
// thumbnails under it, as given (relative here, through a link to the
// folder, kept as it is) and as resolved; so does a second name of the same
// file, skipped as such. A name the run was not given keeps them.
struct NamesCase {
    std::string name;
    std::vector<std::string> options;
    // Chooses the starting state so that the selection really applies: --unhide would leave a
    // plain picture alone, and no thumbnails would go.
    bool startsHidden;
    bool removes; // false: a dry run, which lists them instead
};

void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.name; }

class ThumbnailNames : public SwapThumbnails, public ::testing::WithParamInterface<NamesCase> {};

TEST_P(ThumbnailNames, EveryNameThatLedToTheFileLosesThem)
{
    const NamesCase& c = GetParam();
    const fs::path one = c.startsHidden ? hiddenPng("pictures/one.png") : plainPng("pictures/one.png");
    ASSERT_EQ(::link(one.c_str(), (dir_ / "pictures/two.png").c_str()), 0);
    ASSERT_EQ(::link(one.c_str(), (dir_ / "pictures/unused.png").c_str()), 0);
    fs::create_directory_symlink("pictures", dir_ / "alias");
    const std::vector<fs::path> ofAlias = cache_.plantNamed(dir_ / "alias/one.png"),
                                ofOne = cache_.plant(one),
                                ofTwo = cache_.plantNamed(dir_ / "alias/two.png"),
                                ofTwoResolved = cache_.plant(dir_ / "pictures/two.png"),
                                ofUnused = cache_.plant(dir_ / "pictures/unused.png");

    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-v", "alias/one.png", "alias/two.png"});
    const fs::path before = fs::current_path();
    fs::current_path(dir_.path());
    const Result r = run(args);
    fs::current_path(before);

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(countOf(r.err, "same file"), 1) << r.err;
    const std::string verb = c.removes ? "removed thumbnail: " : "would remove thumbnail: ";
    for (const auto* thumbnails : {&ofAlias, &ofOne, &ofTwo, &ofTwoResolved}) {
        for (const fs::path& thumbnail : *thumbnails)
            EXPECT_EQ(countOf(r.out, verb + p(thumbnail) + "\n"), 1) << p(thumbnail) << " in\n" << r.out;
        EXPECT_TRUE(c.removes ? noneExist(*thumbnails) : allExist(*thumbnails)) << thumbnails->front();
    }
    EXPECT_TRUE(allExist(ofUnused));
    EXPECT_EQ(countOf(r.out, "thumbnail: "), 4 * static_cast<int>(ofOne.size())) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    SwapThumbnails, ThumbnailNames,
    ::testing::Values(NamesCase{"Hide", {"--hide"}, false, true}, NamesCase{"Unhide", {"--unhide"}, true, true},
                      NamesCase{"HideOrShow", {}, false, true}, NamesCase{"DryRunHide", {"-n", "--hide"}, false, false}),
    [](const ::testing::TestParamInfo<NamesCase>& item) { return item.param.name; });

// -r through a link to a tree of several folders: each file's resolved path
// lies in its own folder, not in the first one met.
TEST_F(SwapThumbnails, AWalkOverSeveralFoldersRemovesEachFilesOwn)
{
    // One set per path, two for each file: under the real tree and under the link. Four folders
    // with two files each make 16 sets.
    std::vector<std::vector<fs::path>> planted;
    // "d" comes after the nested "b/c", so the walk has to return from a deeper folder to one
    // further up and still pair each file with the right resolved folder.
    for (const std::string folder : {"a", "b", "b/c", "d"})
        for (const std::string name : {"1.png", "2.png"}) {
            plainPng("tree/" + folder + '/' + name);
            planted.push_back(cache_.plant(dir_ / "tree" / folder / name));
            // The link does not exist yet at this point; these thumbnails are planted from the
            // name alone.
            planted.push_back(cache_.plantNamed(dir_ / "via" / folder / name));
        }
    fs::create_directory_symlink("tree", dir_ / "via");

    // The walk meets the files as "via/b/c/1.png", while they really lie at "tree/b/c/1.png". The
    // thumbnails under both paths have to go.
    const Result r = run({"-r", "--hide", p(dir_ / "via")});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const std::vector<fs::path>& thumbnails : planted)
        EXPECT_TRUE(noneExist(thumbnails)) << thumbnails.front();
}

} // namespace
} // namespace vexilo::swap

// --- Problems shown in a box (--notify-errors) ------------------------------

namespace vexilo::swap {
namespace {

struct NotifyCase {
    std::string name;
    bool notifyErrors;
    std::string file;        // which file of the fixture is named
    // One letter for the kind and a number: 'E' with an errno value, 'R' with a FileRefusal value.
    std::string reason;      // the reason handed on, as vexilo gets it; empty: nothing handed on
};

void PrintTo(const NotifyCase& c, std::ostream* os) { *os << c.name; }

class NotifyErrors : public SwapCli, public ::testing::WithParamInterface<NotifyCase> {};

TEST_P(NotifyErrors, ProblemsReachTheNotifierWithTheirReasons)
{
    const NotifyCase& c = GetParam();
    // All files are made for each case, whichever one is named, so the cases differ only in their
    // arguments.
    plainJpeg("plain.jpg");
    text("notes.txt");
    ASSERT_EQ(::mkfifo(p(dir_ / "pipe.jpg").c_str(), 0600), 0);
    const HangGuard guard;
    std::vector<std::string> args{"--hide"};
    if (c.notifyErrors)
        args.push_back("--notify-errors");
    args.push_back(p(dir_ / c.file));
    int calls = 0;
    std::vector<std::string> handed;
    std::ostringstream out, err;
    // Called directly instead of through run(), as the notifier is the fourth argument. It counts
    // its calls and keeps the problems in the form failureArguments() gives them.
    runSwap(args, out, err, [&](const std::vector<Problem>& problems) {
        ++calls;
        handed = failureArguments(problems);
    });
    // Covers both ways to stay silent: the option is given but nothing went wrong, or something
    // went wrong without the option.
    if (c.reason.empty()) {
        EXPECT_EQ(calls, 0);
        return;
    }
    // The notifier gets the problems of a run as one list, in a single call.
    EXPECT_EQ(calls, 1);
    // The reason comes first and the path after it.
    EXPECT_EQ(handed, (std::vector<std::string>{c.reason, p(dir_ / c.file)}));
    // Still said on standard error, for a terminal.
    EXPECT_NE(err.str().find(p(dir_ / c.file)), std::string::npos);
}

// The text file counts as a problem for the notifier, although without the option it is only a
// skip that leaves the status at 0. The last case repeats the missing file without the option, so
// only the option can explain the difference.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotifyErrors,
    ::testing::Values(
        NotifyCase{"missing", true, "gone.jpg", "E" + std::to_string(ENOENT)},
        NotifyCase{"fifo", true, "pipe.jpg", "R" + std::to_string(static_cast<int>(vexilo::FileRefusal::Fifo))},
        NotifyCase{"no_picture", true, "notes.txt", "R" + std::to_string(static_cast<int>(vexilo::FileRefusal::UnknownFormat))},
        NotifyCase{"all_done", true, "plain.jpg", ""},
        NotifyCase{"without_the_option", false, "gone.jpg", ""}),
    [](const auto& param) { return param.param.name; });

} // namespace
} // namespace vexilo::swap
