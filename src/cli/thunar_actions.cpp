/*
 * Adds Vexilo's actions to the user's Thunar actions file or takes them out, leaving the other
 * bytes as they were. changeThunarActions finds and reads the file, or starts from the system's
 * defaults or an empty list, then hands the text to a pure edit function and writes the result
 * back with replaceFile. The edits parse the XML just to learn byte offsets and then cut and join
 * the original text, so nothing is reformatted. Adding begins with a removal, which keeps a
 * repeated call from piling up copies.
 */
#include "cli/thunar_actions.h"

#include "cli/swap_cli.h"
#include "cli/thunar_actions_template.h"
#include "cli/xml_document.h"
#include "core/fs/native_file.h"

#include <cerrno>
#include <cstdlib>
#include <ostream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexilo::swap {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProgram = "vexilo-swap";
constexpr std::string_view kRelativePath = "Thunar/uca.xml";
// What Thunar itself would start a new file with.
constexpr std::string_view kEmptyActions = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";
// Far more than any hand-kept list of actions.
constexpr off_t kLargestActionsFile = 16 << 20;

// A line break is left out on purpose: cutStart stops at it to find the start of a line.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    // The second search cannot fail, since the first found a character. For "  ab " the positions
    // are 2 and 3, which gives a length of 2.
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// The <unique-id> of the index-th element, trimmed as Thunar reads it.
std::string uniqueIdOf(const XmlDocument& document, std::size_t index)
{
    // Looks at direct children only and takes the first match; an action without an id yields an
    // empty string.
    for (const XmlElement& element : document.elements)
        if (element.parent == static_cast<int>(index) && element.name == "unique-id")
            return trimmed(element.text);
    return {};
}

// The indexes of the <action> elements right under the root.
std::vector<std::size_t> actionsOf(const XmlDocument& document)
{
    std::vector<std::size_t> found;
    // Element 0 is the root, so a parent of 0 means right under it. The indexes come out
    // ascending, and withoutThunarActions makes its cuts in that order.
    for (std::size_t i = 0; i < document.elements.size(); ++i)
        if (document.elements[i].parent == 0 && document.elements[i].name == "action")
            found.push_back(i);
    return found;
}

// Vexilo's own actions, as packaging/file-manager/thunar/uca.xml has them:
// each <action> with the newline after it, and their unique ids.
struct VexiloActions {
    std::string blocks;
    std::vector<std::string> ids;
};

const VexiloActions& vexiloActions()
{
    // Built once, on the first call, and shared afterwards. The template must stay well-formed
    // XML, because its document is used without a test.
    static const VexiloActions actions = [] {
        VexiloActions made;
        const XmlParse parsed = parseXml(kThunarActionsTemplate);
        for (const std::size_t index : actionsOf(*parsed.document)) {
            const XmlElement& action = parsed.document->elements[index];
            made.blocks.append(kThunarActionsTemplate.substr(action.begin, action.end - action.begin)) += '\n';
            made.ids.push_back(uniqueIdOf(*parsed.document, index));
        }
        return made;
    }();
    return actions;
}

bool isVexiloId(const std::string& id)
{
    for (const std::string& ours : vexiloActions().ids)
        if (id == ours)
            return true;
    return false;
}

// The parsed file, or why it is not one Thunar reads as a list of actions.
std::optional<XmlDocument> parseActions(std::string_view uca, std::string& error)
{
    XmlParse parsed = parseXml(uca);
    if (!parsed.document) {
        error = "not well-formed XML: " + parsed.error;
        return std::nullopt;
    }
    // Well-formed XML has a root, so front() is there to be read.
    if (parsed.document->elements.front().name != "actions") {
        error = "its root element is <" + parsed.document->elements.front().name + ">, not <actions>";
        return std::nullopt;
    }
    // The move is written out because a member of a local variable is not moved on return by
    // itself.
    return std::move(parsed.document);
}

// Where an element's cut starts: at the start of its line when only blanks
// stand before it there.
std::size_t cutStart(std::string_view text, std::size_t begin)
{
    // In "\n  <action>" the tag begins at 3 and the cut at 1, so the indent goes too. In "x
    // <action>" other text shares the line, and the cut stays at 3.
    std::size_t start = begin;
    while (start > 0 && isBlank(text[start - 1]))
        --start;
    return start == 0 || text[start - 1] == '\n' ? start : begin;
}

// Byte offsets into the text; end is one past the last byte cut.
struct Span {
    std::size_t begin;
    std::size_t end;
};

} // namespace

// Collects the spans of actions whose id is one of Vexilo's, then copies what lies between them.
// Text without such actions comes back unchanged, which changeThunarActions uses to see that there
// is nothing to do.
ActionsEdit withoutThunarActions(std::string_view uca)
{
    std::string error;
    const std::optional<XmlDocument> document = parseActions(uca, error);
    if (!document)
        return {std::nullopt, error};
    std::vector<Span> cuts;
    for (const std::size_t index : actionsOf(*document)) {
        if (!isVexiloId(uniqueIdOf(*document, index)))
            continue;
        const XmlElement& action = document->elements[index];
        // Takes the line break after the element as well, or each removed action would leave an
        // empty line.
        const std::size_t end = action.end < uca.size() && uca[action.end] == '\n' ? action.end + 1 : action.end;
        cuts.push_back({cutStart(uca, action.begin), end});
    }
    std::string kept;
    kept.reserve(uca.size());
    // from marks the first byte not yet dealt with. With 100 bytes and one cut from 20 to 40,
    // bytes 0 to 19 and 40 to 99 are kept. The cuts must be in order and must not overlap.
    std::size_t from = 0;
    for (const Span& cut : cuts) {
        kept.append(uca.substr(from, cut.begin - from));
        from = cut.end;
    }
    kept.append(uca.substr(from));
    return {std::move(kept), {}};
}

// Removes any Vexilo actions first and then puts the current ones at the end of the list. If they
// already stood there in the same form, the text comes out identical.
ActionsEdit withThunarActions(std::string_view uca)
{
    ActionsEdit without = withoutThunarActions(uca);
    if (!without.text)
        return without;
    const std::string& text = *without.text;
    std::string error;
    // Parsed again because the first document's offsets belong to the text before the cuts.
    // Removing whole elements leaves it well-formed, so the result is used untested; the root is
    // copied since the document is a temporary.
    const XmlElement root = parseActions(text, error)->elements.front();
    const std::string& blocks = vexiloActions().blocks;
    std::string added;
    // For "<actions/>" end is 10, so the first 8 bytes, "<actions", are kept and the "/>" is
    // replaced.
    if (root.endTag == root.end) {
        // <actions/>: opened, and closed after the actions.
        added.append(text, 0, root.end - 2).append(">\n").append(blocks).append("</actions>");
        added.append(text, root.end);
    } else {
        // Inserts before the indent of the closing tag, so that tag keeps its own line as it was.
        const std::size_t at = cutStart(text, root.endTag);
        added.append(text, 0, at).append(blocks).append(text, at);
    }
    return {std::move(added), {}};
}

// A relative value is passed over as if unset. The file named need not exist.
std::optional<fs::path> userThunarActionsFile()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return fs::path(config) / kRelativePath;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return fs::path(home) / ".config" / kRelativePath;
    return std::nullopt;
}

std::optional<fs::path> systemThunarActionsFile()
{
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    // An empty variable counts as unset.
    const std::string_view list = dirs && dirs[0] ? dirs : "/etc/xdg";
    std::size_t from = 0;
    while (from <= list.size()) {
        // Without a further colon the end of the list serves. "/a:/b" gives "/a" with from moving
        // to 3, then "/b" with from moving to 6, past the size of 5, which ends the loop.
        const std::size_t colon = std::min(list.find(':', from), list.size());
        const std::string_view dir = list.substr(from, colon - from);
        from = colon + 1;
        if (!dir.starts_with('/'))
            continue;
        struct stat status {};
        const fs::path candidate = fs::path(dir) / kRelativePath;
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            return candidate;
    }
    return std::nullopt;
}

namespace {

// A descriptor that closes itself.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    // Two owners of one descriptor would close it twice, perhaps after the number had been given
    // to another file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now; false (errno set) when the data may not have been written.
    bool close()
    {
        const int fd = fd_;
        // Cleared before the call, so the destructor does not close the number again even when
        // close reports an error.
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Three cases: text is set when the file was read, error when it could not be, and neither when
// there is no file.
struct FileText {
    std::optional<std::string> text; // none when the file does not exist
    mode_t mode = 0644;
    std::string error;
};

// A regular file's whole text; no FIFO, device or folder is ever opened.
FileText readActionsFile(const fs::path& path)
{
    FileResult<NativeFile> file = openRegularForReading(path);
    if (!file) {
        if (file.error().code == std::errc::no_such_file_or_directory)
            return {};
        return {std::nullopt, 0, file.error().reason()};
    }
    if (file->status().st_size > kLargestActionsFile)
        return {std::nullopt, 0, "larger than an actions file can be"};
    // The spare byte leaves room for the read that finds the end. A file of 500 bytes gets 501:
    // one read may fill 500, and the next asks for 1 and gets 0.
    std::string text(static_cast<std::size_t>(file->status().st_size) + 1, '\0');
    std::size_t length = 0;
    for (;;) {
        // Made anew each time round, because resize may move the buffer.
        const auto chunk = std::span(reinterpret_cast<unsigned char*>(text.data()) + length, text.size() - length);
        FileResult<std::size_t> read = file->readAt(length, chunk);
        if (!read)
            return {std::nullopt, 0, read.error().reason()};
        length += *read;
        if (*read == 0)
            break;
        if (length == text.size()) {
            if (text.size() > static_cast<std::size_t>(kLargestActionsFile))
                return {std::nullopt, 0, "larger than an actions file can be"};
            text.resize(text.size() * 2); // it grew while read
        }
    }
    text.resize(length);
    return {std::move(text), static_cast<mode_t>(file->status().st_mode & 07777), {}};
}

// Writes `text` to a new file beside `path` and renames it over `path`, so
// Thunar reads either the old file or the new one, never half of one. A
// link is followed: its target is replaced and the link stays.
std::string replaceFile(const fs::path& path, std::string_view text, mode_t mode)
{
    std::error_code ignored;
    const fs::path target = fs::is_symlink(path, ignored) ? fs::canonical(path, ignored) : path;
    // canonical gives an empty path when the link's target is missing.
    if (target.empty())
        return "a link to nothing";
    std::error_code made;
    fs::create_directories(target.parent_path(), made);
    if (made)
        return target.parent_path().native() + ": " + made.message();
    // The same folder keeps both names on one file system, which rename requires. mkostemp then
    // replaces the X's in this string, so it holds the real name from there on.
    std::string temporary = (target.parent_path() / ("." + target.filename().native() + ".XXXXXX")).native();
    Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return "cannot make a file beside it: " + std::generic_category().message(errno);
    const auto fail = [&temporary](std::string what) {
        // Taken before unlink, which may change errno.
        const std::string reason = what + ": " + std::generic_category().message(errno);
        ::unlink(temporary.c_str());
        return reason;
    };
    // write may accept fewer bytes than asked, so the loop goes on from where it stopped.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = ::write(fd.get(), text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return fail("cannot write " + temporary);
        done += static_cast<std::size_t>(wrote);
    }
    // mkostemp creates the file for its owner alone, hence the mode. Data is synced and closed
    // before the rename, so a late write error still leaves the old file in place.
    if (::fchmod(fd.get(), mode) != 0 || ::fsync(fd.get()) != 0 || !fd.close())
        return fail("cannot write " + temporary);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return fail("cannot rename " + temporary + " over it");
    return {};
}

mode_t newFileMode()
{
    // The mask can be read only by setting it, so it is put back at once. With 022 the result is
    // 0644; it is applied by hand because fchmod ignores the mask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

int changeThunarActions(ActionsChange change, std::ostream& out, std::ostream& err)
{
    const std::optional<fs::path> user = userThunarActionsFile();
    if (!user) {
        err << kProgram << ": neither XDG_CONFIG_HOME nor HOME names a folder: no Thunar actions file\n";
        return kExitSomeFailed;
    }
    const std::string shown = printablePath(user->native());
    FileText current = readActionsFile(*user);
    if (!current.error.empty()) {
        err << kProgram << ": " << shown << ": " << current.error << "; nothing changed\n";
        return kExitSomeFailed;
    }
    // The file the text came from, for messages and for telling an edit of the user's file from a
    // first copy.
    fs::path source = *user;
    if (!current.text) {
        if (change == ActionsChange::Remove) {
            out << "no Vexilo actions to remove: there is no " << shown << '\n';
            return kExitOk;
        }
        // Thunar's own defaults, which it shows while the user has no file.
        current = {std::string(kEmptyActions), newFileMode(), {}};
        if (const std::optional<fs::path> system = systemThunarActionsFile()) {
            FileText defaults = readActionsFile(*system);
            // Stops here and does not fall back on the empty list, which would leave the defaults
            // out of the new file.
            if (!defaults.text) {
                err << kProgram << ": " << printablePath(system->native()) << ": " << defaults.error
                    << "; nothing changed\n";
                return kExitSomeFailed;
            }
            current.text = std::move(defaults.text);
            source = *system;
        }
    }
    const ActionsEdit edit
        = change == ActionsChange::Add ? withThunarActions(*current.text) : withoutThunarActions(*current.text);
    if (!edit.text) {
        err << kProgram << ": " << printablePath(source.native()) << ": " << edit.error << "; nothing changed\n";
        return kExitSomeFailed;
    }
    // Text taken from elsewhere is written even if the edit changed nothing, since the user has no
    // file yet.
    if (source == *user && *edit.text == *current.text) {
        out << (change == ActionsChange::Add ? "the Vexilo actions are already in " : "no Vexilo actions in ")
            << shown << '\n';
        return kExitOk;
    }
    if (const std::string failed = replaceFile(*user, *edit.text, current.mode); !failed.empty()) {
        err << kProgram << ": " << shown << ": " << failed << "; nothing changed\n";
        return kExitSomeFailed;
    }
    out << (change == ActionsChange::Add ? "added the Vexilo actions to " : "removed the Vexilo actions from ")
        << shown << '\n';
    return kExitOk;
}

} // namespace vexilo::swap
