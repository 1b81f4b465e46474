// The clock checks on Windows: the file list's remembered header states ask a
// name's version through a handle with no access, so an unchanged file is
// never read again, and nothing that is no file on a disk is ever read.

#include "core/fs/file_version.h"
#include "core/fs/native_file.h"
#include "core/fs/pseudo_file_systems.h"
#include "core/hiding/remembered_header_states.h"
#include "windows/windows_support.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace vexilo {
namespace {

namespace fs = std::filesystem;
using namespace wintest;

// Another handle on the file that shares nothing: while it is open, every
// open for reading or writing fails with a sharing violation, and only opens
// with no access pass.
class ExclusiveHold {
public:
    explicit ExclusiveHold(const std::wstring& absolute)
        : handle_(::CreateFileW(longName(absolute).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    ~ExclusiveHold()
    {
        if (held())
            ::CloseHandle(handle_);
    }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;
    bool held() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// Every row drawn asks again: while the file stays as it was, its state comes
// from memory, and the file is not even opened for reading (a hold that
// shares nothing would stop that).
TEST(WindowsClock, AnUnchangedFileIsNeverReadAgain)
{
    TempFolder dir;
    const std::wstring file = dir / L"picture.png";
    writeBytes(file, swappedHeader(pngBytes()));
    RememberedHeaderStates states;
    EXPECT_EQ(states.stateOf(fs::path(file)), HeaderState::Hidden);
    {
        const ExclusiveHold hold(file);
        ASSERT_TRUE(hold.held());
        EXPECT_EQ(states.stateOf(fs::path(file)), HeaderState::Hidden);
        // The hold does stop a read: forgotten, the state cannot be told.
        states.forget();
        EXPECT_EQ(states.stateOf(fs::path(file)), HeaderState::Unknown);
    }
    EXPECT_EQ(states.stateOf(fs::path(file)), HeaderState::Hidden);
}

// The same question of a file held that way: its version is asked of a
// handle with no access, which the hold lets through.
TEST(WindowsClock, AFileHeldByAnotherProgramStillHasAVersion)
{
    TempFolder dir;
    const std::wstring file = dir / L"picture.png";
    writeBytes(file, pngBytes());
    const std::optional<FileVersion> before = regularFileVersion(fs::path(file));
    ASSERT_TRUE(before.has_value());
    const ExclusiveHold hold(file);
    ASSERT_TRUE(hold.held());
    EXPECT_EQ(regularFileVersion(fs::path(file)), before);
}

// One version whichever handle is asked: the one with no access that judged
// the name, or the open file's, through which the first bytes are read.
TEST(WindowsClock, TheOpenFilesVersionIsTheNamesAndItsHeadIsItsFirstBytes)
{
    TempFolder dir;
    const std::wstring file = dir / L"con.png"; // a reserved name, a file all the same
    writeBytes(file, pngBytes());
    PseudoFileSystems pseudoFileSystems;
    FileResult<NativeFile> opened
        = NativeFile::openExistingRegular(fs::path(file), NativeFile::Mode::Read, pseudoFileSystems);
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    const std::optional<ContentVersion> version = contentVersionOf(*opened);
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->file, regularFileVersion(fs::path(file)));
    EXPECT_EQ(version->file.size, pngBytes().size());
    EXPECT_EQ(version->file.device, opened->identity().device);
    EXPECT_EQ(version->file.inode, opened->identity().inode);
    ASSERT_EQ(version->headBytes, kVersionHeadBytes);
    EXPECT_EQ(Bytes(version->head.begin(), version->head.end()), pngBytes().substr(0, kVersionHeadBytes));
}

// What is no file on a disk has no version and no state, and is never read.
TEST(WindowsClock, WhatIsNoFileOnADiskHasNoVersion)
{
    TempFolder dir;
    makeFolder(dir / L"folder.png");
    const HANDLE pipe = ::CreateNamedPipeW(L"\\\\.\\pipe\\vexilo-clock-test", PIPE_ACCESS_INBOUND,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const std::wstring names[] = {dir / L"folder.png", dir / L"missing.png", L"\\\\.\\NUL", L"\\\\.\\CON",
                                  L"\\\\.\\pipe\\vexilo-clock-test", L"\\\\?\\C:"};
    RememberedHeaderStates states;
    for (const std::wstring& name : names) {
        SCOPED_TRACE(utf8(name));
        EXPECT_EQ(regularFileVersion(fs::path(name)), std::nullopt);
        EXPECT_EQ(states.stateOf(fs::path(name)), HeaderState::Unknown);
    }
    ::CloseHandle(pipe);
}

} // namespace
} // namespace vexilo
