// The file core on Windows: names as Windows spells them (reserved, long,
// outside the ANSI code page), files judged before they are opened, one file
// reached by several names, and the reasons Windows gives.

#include "core/fs/delete_file.h"
#include "core/fs/drives_win32.h"
#include "core/fs/folder_reader.h"
#include "core/fs/windows_error.h"
#include "core/hiding/batch.h"
#include "core/hiding/hider.h"
#include "windows/windows_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <windows.h>

namespace vexilo {
namespace {

namespace fs = std::filesystem;
using namespace wintest;

std::error_code windowsCode(unsigned long code)
{
    return {static_cast<int>(code), windowsErrorCategory()};
}

// Restores the current folder on the way out.
class InFolder {
public:
    explicit InFolder(const std::wstring& folder)
    {
        wchar_t old[32768];
        old_.assign(old, ::GetCurrentDirectoryW(32768, old));
        EXPECT_TRUE(::SetCurrentDirectoryW(folder.c_str()));
    }
    ~InFolder() { ::SetCurrentDirectoryW(old_.c_str()); }

private:
    std::wstring old_;
};

// Names that Win32 would otherwise take as devices, trim, or could not
// spell in the ANSI code page: each must be hidden or shown again as the file it names.
const wchar_t* const kAwkwardNames[] = {
    L"con.jpg", L"nul", L"aux.png", L"COM1.png", L"lpt1", L"conin$", L"ends with a dot.", L"ends with a space ",
    L"\u56fe\u7247-\u0434\u043e\u043c-\U0001F600.png", // Chinese, Cyrillic and an emoji: no code page has all three
};

TEST(WindowsNames, AwkwardNamesAreTheirFilesAndNeverDevices)
{
    TempFolder dir;
    for (const wchar_t* name : kAwkwardNames) {
        SCOPED_TRACE(utf8(name));
        const std::wstring file = dir / name;
        writeBytes(file, pngBytes());
        ASSERT_TRUE(hideOrShowHeader(fs::path(file)).ok()) << hideOrShowHeader(fs::path(file)).error().message();
        // Hidden and shown again above when the first call failed; the bytes say.
        EXPECT_EQ(readBytes(file), swappedHeader(pngBytes()));
        ASSERT_TRUE(hideOrShowHeader(fs::path(file)).ok());
        EXPECT_EQ(readBytes(file), pngBytes());
    }
}

// Windows' thumbnail cache keys a thumbnail by the file's name, volume and
// modification time: hiding or showing again must move that time, so that Explorer does not
// go on showing the thumbnail of the plain picture.
TEST(WindowsNames, AToggleMovesTheModificationTime)
{
    TempFolder dir;
    const std::wstring file = dir / L"picture.png";
    writeBytes(file, pngBytes());
    FILETIME old{};
    old.dwHighDateTime = 0x01D00000; // in 2014
    {
        HANDLE h = ::CreateFileW(longName(file).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(::SetFileTime(h, nullptr, nullptr, &old));
        ::CloseHandle(h);
    }
    ASSERT_TRUE(hideOrShowHeader(fs::path(file)).ok());
    WIN32_FILE_ATTRIBUTE_DATA after{};
    ASSERT_TRUE(::GetFileAttributesExW(longName(file).c_str(), GetFileExInfoStandard, &after));
    EXPECT_GT(::CompareFileTime(&after.ftLastWriteTime, &old), 0);
}

TEST(WindowsNames, RelativeNamesAndForwardSlashesReachTheSameFiles)
{
    TempFolder dir;
    makeFolder(dir / L"sub");
    writeBytes(dir / L"sub\\con.jpg", pngBytes());
    const InFolder here(dir.path());
    ASSERT_TRUE(hideOrShowHeader(fs::path(L"sub/con.jpg")).ok());
    EXPECT_EQ(readBytes(dir / L"sub\\con.jpg"), swappedHeader(pngBytes()));
    ASSERT_TRUE(hideOrShowHeader(fs::path(L".\\sub\\..\\sub\\\\con.jpg")).ok());
    EXPECT_EQ(readBytes(dir / L"sub\\con.jpg"), pngBytes());
}

TEST(WindowsNames, PathsLongerThan260CharactersWork)
{
    TempFolder dir;
    const std::wstring folder = makeDeepFolder(dir.path(), 6, 60, L'a');
    const std::wstring file = folder + L"\\picture.png";
    ASSERT_GT(file.size(), 300u);
    writeBytes(file, pngBytes());

    ASSERT_TRUE(hideOrShowHeader(fs::path(file)).ok());
    EXPECT_EQ(readBytes(file), swappedHeader(pngBytes()));
    {
        // The same file by a short relative name from a deep current folder,
        // and with ".." leading back into the long part.
        const InFolder here(dir.path());
        const std::wstring relative = file.substr(dir.path().size() + 1);
        ASSERT_TRUE(hideOrShowHeader(fs::path(relative)).ok());
        EXPECT_EQ(readBytes(file), pngBytes());
    }
    EXPECT_TRUE(deleteFile(fs::path(file)).ok());
    EXPECT_EQ(::GetFileAttributesW(longName(file).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(WindowsNames, FoldersListTheirEntriesByTheirExactNames)
{
    TempFolder dir;
    std::vector<std::wstring> expected;
    for (const wchar_t* name : kAwkwardNames) {
        writeBytes(dir / name, textBytes());
        expected.emplace_back(name);
    }
    makeFolder(dir / L"folder");
    std::vector<std::wstring> files, folders;
    FileResult<FolderReader> reader = FolderReader::open(fs::path(dir.path()));
    ASSERT_TRUE(reader.ok());
    ASSERT_TRUE(reader->forEachEntry([&](const FolderEntry& entry) {
        (reader->typeOf(entry).isFolder() ? folders : files).emplace_back(FolderReader::nameOf(entry));
    }).ok());
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
    EXPECT_EQ(folders, std::vector<std::wstring>{L"folder"});
}

TEST(WindowsSameFile, ToggledOnceWhateverNamesLeadToIt)
{
    TempFolder dir;
    const std::wstring file = dir / L"Picture.png";
    writeBytes(file, pngBytes());
    ASSERT_TRUE(::CreateHardLinkW(longName(dir / L"hard link.png").c_str(), longName(file).c_str(), nullptr));
    std::wstring forward = file;
    std::replace(forward.begin(), forward.end(), L'\\', L'/');
    std::wstring otherCase = dir / L"PICTURE.PNG";
    // Another file of the same size and bytes is another file all the same.
    const std::wstring twin = dir / L"twin.png";
    writeBytes(twin, pngBytes());
    const std::vector<fs::path> names{file, dir / L"hard link.png", forward, twin, otherCase, longName(file)};

    const BatchResult result = hideOrShowFiles(names);
    EXPECT_TRUE(result.endedNormally());
    EXPECT_EQ(result.handled, names.size());
    EXPECT_EQ(readBytes(file), swappedHeader(pngBytes()));
    EXPECT_EQ(readBytes(twin), swappedHeader(pngBytes()));
}

TEST(WindowsSameFile, APartialBatchStopsAtTheFirstFailureAndKeepsTheRest)
{
    TempFolder dir;
    writeBytes(dir / L"a.png", pngBytes());
    writeBytes(dir / L"c.png", pngBytes());
    const BatchResult result = hideOrShowFiles({dir / L"a.png", dir / L"missing.png", dir / L"c.png"});
    EXPECT_EQ(result.handled, 1u);
    ASSERT_TRUE(result.failure.has_value());
    EXPECT_EQ(result.failure->path, fs::path(dir / L"missing.png"));
    EXPECT_EQ(result.failure->code, std::errc::no_such_file_or_directory);
    EXPECT_EQ(result.failure->reason(), "No such file or directory");
    EXPECT_EQ(readBytes(dir / L"a.png"), swappedHeader(pngBytes()));
    EXPECT_EQ(readBytes(dir / L"c.png"), pngBytes());
}

// What is no file on a disk is refused before anything reads or writes it.
TEST(WindowsRefusals, FoldersDevicesAndPipesAreRefusedUnopened)
{
    TempFolder dir;
    makeFolder(dir / L"folder");
    const struct {
        std::wstring name;
        std::error_code expected;
    } cases[] = {
        {dir / L"folder", std::make_error_code(std::errc::is_a_directory)},
        {L"\\\\.\\NUL", make_error_code(FileRefusal::Device)},
        {L"\\\\.\\CON", make_error_code(FileRefusal::Device)},
        {L"\\\\.\\pipe\\vexilo-test", make_error_code(FileRefusal::Device)},
        {L"\\\\?\\GLOBALROOT\\Device\\Null", make_error_code(FileRefusal::Device)},
        {L"\\\\?\\C:", make_error_code(FileRefusal::Device)},
        {dir / L"missing.png", windowsCode(ERROR_FILE_NOT_FOUND)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.name));
        const FileResult<void> result = hideOrShowHeader(fs::path(c.name));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().code, c.expected) << result.error().message();
        EXPECT_EQ(result.error().step, FileStep::Open);
    }
}

TEST(WindowsRefusals, AReadOnlyFileIsSaidToBeReadOnlyAndLeftAlone)
{
    TempFolder dir;
    const std::wstring picture = dir / L"picture.png", text = dir / L"notes.txt";
    writeBytes(picture, pngBytes());
    writeBytes(text, textBytes());
    setReadOnly(picture, true);
    setReadOnly(text, true);

    const FileResult<void> result = hideOrShowHeader(fs::path(picture));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, windowsCode(kReadOnlyAttributeError));
    EXPECT_EQ(result.error().code, std::errc::read_only_file_system);
    EXPECT_EQ(result.error().reason(), "is read-only (its read-only attribute is set)");
    EXPECT_EQ(readBytes(picture), pngBytes());

    // A dry run says the same before anything is written.
    Hider dryRun;
    const HideOutcome predicted = dryRun.predict(fs::path(picture), Selection::Any);
    ASSERT_EQ(predicted.kind, HideOutcome::Kind::Failed);
    EXPECT_EQ(predicted.error->code, windowsCode(kReadOnlyAttributeError));

    // Hiding would have left the text alone anyway: no failure.
    Hider hide;
    EXPECT_EQ(hide.hideOrShow(fs::path(text), Selection::PlainOnly).kind, HideOutcome::Kind::Unknown);
    setReadOnly(picture, false);
    setReadOnly(text, false);
}

TEST(WindowsRefusals, AFileAnotherProgramHoldsIsSaidToBeInUse)
{
    TempFolder dir;
    const std::wstring file = dir / L"picture.png";
    writeBytes(file, pngBytes());
    {
        const HeldFile held(file);
        ASSERT_TRUE(held.held());
        const FileResult<void> result = hideOrShowHeader(fs::path(file));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().code, windowsCode(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(result.error().reason(), "is in use by another program");
        EXPECT_EQ(windowsErrorWording(ERROR_SHARING_VIOLATION)->chinese, "正被其他程序使用");
        EXPECT_EQ(readBytes(file), pngBytes());
        // Reading is still shared: its state can be told.
        Hider reader;
        const FileResult<HeaderState> state = reader.state(fs::path(file));
        ASSERT_TRUE(state.ok()) << state.error().message();
        EXPECT_EQ(*state, HeaderState::Plain);
    }
    ASSERT_TRUE(hideOrShowHeader(fs::path(file)).ok());
    EXPECT_EQ(readBytes(file), swappedHeader(pngBytes()));
}

// The conditions the code above the system layer asks about.
TEST(WindowsErrors, EachCodeMeansTheConditionTheProgramAsksAbout)
{
    const struct {
        unsigned long code;
        std::errc condition;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, std::errc::no_such_file_or_directory},
        {ERROR_PATH_NOT_FOUND, std::errc::no_such_file_or_directory},
        {ERROR_ACCESS_DENIED, std::errc::permission_denied},
        {kReadOnlyAttributeError, std::errc::read_only_file_system},
        {ERROR_SHARING_VIOLATION, std::errc::device_or_resource_busy},
        {ERROR_DISK_FULL, std::errc::no_space_on_device},
        {ERROR_FILENAME_EXCED_RANGE, std::errc::filename_too_long},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(windowsCode(c.code), c.condition);
        const WindowsErrorWording* wording = windowsErrorWording(c.code);
        ASSERT_NE(wording, nullptr);
        EXPECT_EQ(windowsCode(c.code).message(), wording->english);
        EXPECT_FALSE(wording->chinese.empty());
    }
    // One the program does not word still says something.
    EXPECT_FALSE(windowsCode(ERROR_INVALID_FUNCTION).message().empty());
}

TEST(WindowsDelete, RemovesTheFileNamedAndNeverAFolder)
{
    TempFolder dir;
    writeBytes(dir / L"con.jpg", pngBytes());
    makeFolder(dir / L"folder");
    EXPECT_TRUE(deleteFile(fs::path(dir / L"con.jpg")).ok());
    EXPECT_EQ(::GetFileAttributesW(longName(dir / L"con.jpg").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(deleteFile(fs::path(dir / L"gone.jpg")).ok());
    EXPECT_FALSE(deleteFile(fs::path(dir / L"folder")).ok());
    EXPECT_NE(::GetFileAttributesW(longName(dir / L"folder").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(WindowsDrives, EachLetterOfTheMaskWithARootIsADriveInLetterOrder)
{
    // B: has no root; the rest keep the kind asked of them.
    const auto kindOf = [](const std::wstring& root) -> std::optional<Drive::Kind> {
        if (root == L"B:\\")
            return std::nullopt;
        return root == L"Z:\\" ? Drive::Kind::Network : Drive::Kind::Fixed;
    };
    const unsigned long mask = (1ul << 0) | (1ul << 1) | (1ul << 2) | (1ul << 25);
    const std::vector<Drive> expected{
        {L"A:\\", Drive::Kind::Fixed}, {L"C:\\", Drive::Kind::Fixed}, {L"Z:\\", Drive::Kind::Network}};
    EXPECT_EQ(drivesOfMask(mask, kindOf), expected);
}

TEST(WindowsDrives, TheSystemDriveIsAFixedOne)
{
    wchar_t windows[MAX_PATH];
    ASSERT_GT(::GetWindowsDirectoryW(windows, MAX_PATH), 2u);
    const std::wstring systemRoot{windows[0], L':', L'\\'};
    const std::vector<Drive> drives = logicalDrives();
    EXPECT_NE(std::find(drives.begin(), drives.end(), Drive{systemRoot, Drive::Kind::Fixed}), drives.end())
        << utf8(systemRoot);
    EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end(),
                               [](const Drive& a, const Drive& b) { return a.root < b.root; }));
}

} // namespace
} // namespace vexilo
