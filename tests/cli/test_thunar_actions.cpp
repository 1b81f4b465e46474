// vexilo-swap --add-thunar-actions and --remove-thunar-actions: the text
// edit on a table of actions files, and the command on files in a scratch
// configuration folder.

#include "cli/swap_cli.h"
#include "cli/thunar_actions.h"
#include "cli/xml_document.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vexilo::swap {
namespace {

namespace fs = std::filesystem;

// Covers one feature at two levels: functions that turn the text of an actions file into new text
// or an error, and the command that applies them to files on disk. The text tests establish what
// adding and removing do. The command tests then call the same functions to work out the expected
// file content, so they check file handling rather than the edit itself. The fixture steers the
// command through environment variables into a scratch folder, and these must be set before it
// runs.
const std::vector<std::string> kIds = {"org.example.vexilo.hide", "org.example.vexilo.unhide",
                                       "org.example.vexilo.peek"};

// The search resumes one byte after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int countOf(const std::string& text, const std::string& piece)
{
    int n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// Actions files as Thunar writes them, as Debian ships its default (with a
// document type, indented), and as a person may leave one.
const char* const kThunarWritten = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n"
                                   "\t<icon>utilities-terminal</icon>\n\t<name>Open Terminal Here</name>\n"
                                   "\t<unique-id>1600000000000000-1</unique-id>\n"
                                   "\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
                                   "\t<description>Example for a custom action</description>\n"
                                   "\t<patterns>*</patterns>\n\t<startup-notify/>\n\t<directories/>\n</action>\n"
                                   "</actions>\n";
// Ends without a newline and has an action with no unique-id, so giving it back byte for byte also
// shows that neither is needed or added.
const char* const kShippedDefault = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<!DOCTYPE actions [\n  <!ELEMENT actions (action)+>\n"
                                    "  <!ATTLIST name xml:lang CDATA #IMPLIED>\n]>\n<actions>\n\n  <action>\n"
                                    "    <icon>utilities-terminal</icon>\n    <name>Open Terminal Here</name>\n"
                                    "    <name xml:lang=\"zh_CN\">在此打开终端</name>\n"
                                    "    <command>exo-open --working-directory %f</command>\n  </action>\n\n"
                                    "</actions>";
// The rows vary what surrounds the insertion point: a self-closing root with and without
// attributes, an empty root, CRLF line ends, an indented closing tag and a comment after the root.
// The CRLF row also holds a foreign action that shares a name with one of ours, so matching by
// name would remove it.
const std::vector<std::string> kActionsFiles = {
    kThunarWritten,
    kShippedDefault,
    "<actions/>",
    "<actions  foo=\"1\"/>\n",
    "<actions></actions>",
    "<actions>\r\n<!-- mine -->\r\n<action><name>Hide picture</name><unique-id>x</unique-id></action></actions>\r\n",
    "<?xml version=\"1.0\"?>\n<actions>\n    </actions>\n<!-- after -->\n",
};

TEST(ThunarActionsText, AddingPutsTheThreeInOnceAndRemovingGivesTheFileBackByteForByte)
{
    for (const std::string& original : kActionsFiles) {
        SCOPED_TRACE(original);
        const ActionsEdit added = withThunarActions(original);
        // Asserted, not expected, because the following lines dereference the optional.
        ASSERT_TRUE(added.text) << added.error;
        const XmlParse parsed = parseXml(*added.text);
        ASSERT_TRUE(parsed.document) << parsed.error << "\n" << *added.text;
        for (const std::string& id : kIds)
            EXPECT_EQ(countOf(*added.text, "<unique-id>" + id + "</unique-id>"), 1) << *added.text;
        // The shipped default already has a zh_CN name with other wording, so the whole element is
        // counted, not just the language attribute.
        EXPECT_EQ(countOf(*added.text, "<name xml:lang=\"zh_CN\">隐藏图片</name>"), 1);

        // The second addition works on the output of the first, so it has to recognise its own
        // actions and return the text unchanged.
        const ActionsEdit again = withThunarActions(*added.text);
        ASSERT_TRUE(again.text);
        EXPECT_EQ(*again.text, *added.text) << "adding twice changed the file";

        const ActionsEdit removed = withoutThunarActions(*added.text);
        ASSERT_TRUE(removed.text) << removed.error;
        // A self-closing root must be split into an opening and a closing tag to hold anything,
        // and removal does not join them again. The two rows are recognised by their exact text,
        // so another self-closing row in the table has to be named here as well.
        if (original != "<actions/>" && original != "<actions  foo=\"1\"/>\n")
            EXPECT_EQ(*removed.text, original);
        else // opened to hold the actions, it stays open
            EXPECT_EQ(countOf(*removed.text, "</actions>"), 1) << *removed.text;
        // Dereferenced without a check: adding to the same original succeeded above, so it is
        // known to parse and to have the right root.
        EXPECT_EQ(*withoutThunarActions(original).text, original) << "removing from a file without them changed it";
    }
}

TEST(ThunarActionsText, KeepsEveryOtherByteOfAFileAroundTheAddedActions)
{
    const ActionsEdit added = withThunarActions(kThunarWritten);
    ASSERT_TRUE(added.text);
    const std::string original = kThunarWritten;
    // The last closing tag splits the original in two. Both halves must survive whole, which
    // leaves the spot just before that tag as the place where the new actions go.
    const std::size_t closing = original.rfind("</actions>");
    EXPECT_TRUE(added.text->starts_with(original.substr(0, closing)));
    EXPECT_TRUE(added.text->ends_with(original.substr(closing)));
}

// An action of ours that Thunar's own editor wrote back its own way still
// goes, and so do the blanks before it; another action of the same name but
// not ours stays.
TEST(ThunarActionsText, RemovesOurActionsHoweverTheyAreLaidOutAndNothingElse)
{
    // Four cases in one list: a foreign action with our name, our id with blanks around it, our
    // action sharing a line with a foreign one, and our id on an action that is not a direct child
    // of the root.
    const std::string text = "<actions>\n"
                             "  <action><name>Hide picture</name><unique-id>someone-else</unique-id></action>\n"
                             "  <action>\n    <unique-id> org.example.vexilo.hide </unique-id>\n  </action>\n"
                             "<action><unique-id>org.example.vexilo.peek</unique-id></action><action><unique-id>z"
                             "</unique-id></action>\n"
                             "  <nested><action><unique-id>org.example.vexilo.unhide</unique-id></action></nested>\n"
                             "</actions>\n";
    const ActionsEdit removed = withoutThunarActions(text);
    ASSERT_TRUE(removed.text) << removed.error;
    // The multi-line action goes together with its indent, and a single line break remains before
    // the action with id z. The nested action stays although its id is ours, since just the root's
    // own children are considered.
    EXPECT_EQ(*removed.text,
              "<actions>\n"
              "  <action><name>Hide picture</name><unique-id>someone-else</unique-id></action>\n"
              "<action><unique-id>z</unique-id></action>\n"
              "  <nested><action><unique-id>org.example.vexilo.unhide</unique-id></action></nested>\n"
              "</actions>\n");
}

TEST(ThunarActionsText, RefusesWhatThunarWouldNotReadAsActions)
{
    for (const auto& [text, reason] : std::vector<std::pair<std::string, std::string>>{
             {"<actions><action></actions>", "not well-formed XML: line 1"},
             {"<actions>\n<action>&nbsp;</action>\n</actions>", "not well-formed XML: line 2"},
             {"", "not well-formed XML"},
             {"<menu></menu>", "root element is <menu>, not <actions>"}}) {
        // Removing has to refuse the same texts as adding, and for the same reason, even though it
        // has nothing to take out.
        for (const ActionsEdit& edit : {withThunarActions(text), withoutThunarActions(text)}) {
            EXPECT_FALSE(edit.text) << text;
            EXPECT_NE(edit.error.find(reason), std::string::npos) << edit.error;
        }
    }
}

// --- The command, on a scratch configuration folder --------------------------

std::string readText(const fs::path& path)
{
    // Binary mode keeps line ends as they are. A file that cannot be opened reads as an empty
    // string, so a missing file shows up as a failed comparison, not as an exception.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const fs::path& path, const std::string& text)
{
    // Makes the parent folders first, so a test can write to a path in a scratch folder that is
    // still empty. The temporary stream closes at the end of its statement, so the bytes are in
    // the file before the command runs.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Runs the command inside the test process, with the user's and the system's configuration folders
// both placed in a scratch folder that is new for each test.
class ThunarActionsCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        // The usable folder comes last, after one that does not exist and a relative path, which
        // the XDG base directory rules say to ignore. The lookup must pass over both to find the
        // system file.
        const std::string dirs = (dir_ / "none").native() + ":relative:" + (dir_ / "system").native();
        ::setenv("XDG_CONFIG_DIRS", dirs.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_CONFIG_DIRS");
    }

    struct Result {
        int status;
        std::string out;
        std::string err;
    };
    // Passes the option as the sole argument and captures both streams, so a test can check the
    // status and the messages together.
    Result run(const std::string& option)
    {
        std::ostringstream out, err;
        const int status = runSwap({option}, out, err);
        return {status, out.str(), err.str()};
    }

    // The names in the user's Thunar folder: no file is left beside it.
    std::vector<std::string> thunarFolder() const
    {
        // The iterator throws if the folder does not exist, so this is for use once the Thunar
        // folder has been made. Its order is unspecified, which does not matter while one name is
        // expected.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_ / "config" / "Thunar"))
            names.push_back(entry.path().filename().native());
        return names;
    }

    // Must stay declared before user_, whose initialiser builds on it: members are initialised in
    // the order of their declaration.
    test::ScratchFolder dir_;
    const fs::path user_ = dir_ / "config" / "Thunar" / "uca.xml";
};

TEST_F(ThunarActionsCommand, AddThenRemoveGivesBackTheUsersFileByteForByteAndItsMode)
{
    writeText(user_, kShippedDefault);
    ::chmod(user_.c_str(), 0600);
    // The mode was narrowed to 0600 beforehand. A replacement file created with common defaults
    // would be readable by others, so a lost mode would show at the end.
    const Result added = run("--add-thunar-actions");
    EXPECT_EQ(added.status, kExitOk) << added.err;
    EXPECT_NE(added.out.find("added the Vexilo actions to " + user_.native()), std::string::npos) << added.out;
    EXPECT_EQ(readText(user_), *withThunarActions(kShippedDefault).text);
    EXPECT_EQ(thunarFolder(), std::vector<std::string>{"uca.xml"});

    // Adding again counts as success, and the message says that the actions were there already.
    const Result twice = run("--add-thunar-actions");
    EXPECT_EQ(twice.status, kExitOk);
    EXPECT_NE(twice.out.find("already"), std::string::npos) << twice.out;
    EXPECT_EQ(readText(user_), *withThunarActions(kShippedDefault).text);

    const Result removed = run("--remove-thunar-actions");
    EXPECT_EQ(removed.status, kExitOk) << removed.err;
    EXPECT_EQ(readText(user_), kShippedDefault);
    // st_mode also carries the file type, so the mask 07777 leaves just the permission and special
    // bits for the comparison.
    struct stat status {};
    ASSERT_EQ(::stat(user_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(thunarFolder(), std::vector<std::string>{"uca.xml"});
}

// With no file of the user's, Thunar shows the system's defaults: the new
// file starts from them, and the system's file is not touched.
TEST_F(ThunarActionsCommand, StartsFromTheSystemDefaultsWhenTheUserHasNoFile)
{
    const fs::path system = dir_ / "system" / "Thunar" / "uca.xml";
    writeText(system, kThunarWritten);
    const Result added = run("--add-thunar-actions");
    EXPECT_EQ(added.status, kExitOk) << added.err;
    // The user's Thunar folder did not exist either, so the command also had to create it.
    EXPECT_EQ(readText(user_), *withThunarActions(kThunarWritten).text);
    EXPECT_EQ(readText(system), kThunarWritten);
}

TEST_F(ThunarActionsCommand, StartsFromAnEmptyListWithoutSystemDefaults)
{
    EXPECT_EQ(run("--add-thunar-actions").status, kExitOk);
    const std::string text = readText(user_);
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>")) << text;
    // Taking the actions out again lays bare what the command began with: an XML declaration and a
    // root with nothing in it but a line break.
    EXPECT_EQ(*withoutThunarActions(text).text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n");
}

TEST_F(ThunarActionsCommand, RemovingWithoutAFileCreatesNone)
{
    const Result removed = run("--remove-thunar-actions");
    EXPECT_EQ(removed.status, kExitOk);
    // Looks at the whole configuration folder, not just the file, so that creating an empty Thunar
    // folder would fail too.
    EXPECT_FALSE(fs::exists(dir_ / "config"));
}

TEST_F(ThunarActionsCommand, LeavesAFileItCannotParseAsItWasAndSaysWhy)
{
    const std::string broken = "<?xml version=\"1.0\"?>\n<actions>\n<action>\n</actions>\n";
    writeText(user_, broken);
    for (const char* option : {"--add-thunar-actions", "--remove-thunar-actions"}) {
        const Result result = run(option);
        EXPECT_EQ(result.status, kExitSomeFailed) << option;
        EXPECT_NE(result.err.find(user_.native() + ": not well-formed XML: line 4:"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("nothing changed"), std::string::npos) << result.err;
        EXPECT_EQ(readText(user_), broken);
        EXPECT_EQ(thunarFolder(), std::vector<std::string>{"uca.xml"});
    }
}

// What stops root too: a FIFO (never opened, so never waited on) and a folder.
TEST_F(ThunarActionsCommand, RefusesAFifoOrAFolderInPlaceOfTheFile)
{
    // The folder is made by hand because writeText would put a regular file where the FIFO has to
    // go.
    fs::create_directories(user_.parent_path());
    ASSERT_EQ(::mkfifo(user_.c_str(), 0644), 0);
    {
        // Opening a FIFO for reading normally blocks until a writer appears, and none does here.
        // The inner block limits the guard to this one run.
        test::HangGuard guard;
        const Result result = run("--add-thunar-actions");
        EXPECT_EQ(result.status, kExitSomeFailed);
        EXPECT_NE(result.err.find("nothing changed"), std::string::npos) << result.err;
    }
    // The FIFO must still be there: writing a new file and renaming it over the path would have
    // replaced it.
    EXPECT_TRUE(fs::is_fifo(user_));
    fs::remove(user_);
    fs::create_directory(user_);
    EXPECT_EQ(run("--add-thunar-actions").status, kExitSomeFailed);
    EXPECT_TRUE(fs::is_directory(user_));
}

// A file kept elsewhere and linked in (dotfiles) stays linked: its target is
// what changes.
TEST_F(ThunarActionsCommand, ChangesTheTargetOfALinkAndKeepsTheLink)
{
    const fs::path kept = dir_ / "dotfiles" / "uca.xml";
    writeText(kept, kThunarWritten);
    fs::create_directories(user_.parent_path());
    fs::create_symlink(kept, user_);
    EXPECT_EQ(run("--add-thunar-actions").status, kExitOk);
    // This looks at the link itself, not its target. Renaming a new file over the link would leave
    // the right content but fail here.
    EXPECT_TRUE(fs::is_symlink(user_));
    EXPECT_EQ(readText(kept), *withThunarActions(kThunarWritten).text);
    EXPECT_EQ(run("--remove-thunar-actions").status, kExitOk);
    EXPECT_EQ(readText(kept), kThunarWritten);
}

TEST_F(ThunarActionsCommand, TakesNoFileAndNoOtherOption)
{
    // The streams are shared by the runs and not examined; the status is what counts.
    std::ostringstream out, err;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--add-thunar-actions", "x.jpg"}, {"--remove-thunar-actions", "-r"},
          {"--add-thunar-actions", "--remove-thunar-actions"}, {"--add-thunar-actions", "--hide"}}) {
        // The second argument labels a failure, since the first is the same in several rows.
        EXPECT_EQ(runSwap(args, out, err), kExitUsage) << args[1];
    }
    // The arguments must be refused before anything is written.
    EXPECT_FALSE(fs::exists(dir_ / "config"));
}

} // namespace
} // namespace vexilo::swap
