#include "core/fs/file_error.h"

#include <sys/stat.h>

namespace vexilo {

namespace {

class RefusalCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "vexilo-file"; }

    std::string message(int value) const override
    {
        switch (static_cast<FileRefusal>(value)) {
        case FileRefusal::Fifo: return "is a FIFO (named pipe), not a regular file";
        case FileRefusal::Socket: return "is a socket, not a regular file";
        case FileRefusal::Device: return "is a device, not a regular file";
        case FileRefusal::NotRegular: return "is not a regular file";
        case FileRefusal::PseudoFileSystem: return "is on a kernel file system (such as /proc or /sys), not changed";
        case FileRefusal::BrokenLink: return "is a broken symbolic link";
        case FileRefusal::HeaderMayBeMixed: return "the file's first bytes may be mixed";
        case FileRefusal::UnknownFormat: return "not a picture in a known format";
        case FileRefusal::ProcNotMounted:
            return "not opened: /proc is not mounted, so the file cannot be checked before it is opened";
        }
        return "unknown reason";
    }
};

} // namespace

const std::error_category& fileRefusalCategory() noexcept
{
    static const RefusalCategory category;
    return category;
}

FileRefusal refusalForType(unsigned int mode) noexcept
{
    if (S_ISFIFO(mode))
        return FileRefusal::Fifo;
    if (S_ISSOCK(mode))
        return FileRefusal::Socket;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileRefusal::Device;
    return FileRefusal::NotRegular;
}

std::error_code make_error_code(FileRefusal refusal) noexcept
{
    return {static_cast<int>(refusal), fileRefusalCategory()};
}

std::string FileError::reason() const
{
    if (code == FileRefusal::HeaderMayBeMixed && cause)
        return code.message() + " (writing failed: " + cause.message() + "; so did writing the original bytes back)";
    return code.message();
}

std::string FileError::message() const
{
    return path.string() + ": " + reason();
}

FileError systemError(int error, std::filesystem::path path, FileStep step)
{
    return {std::error_code(error, std::generic_category()), std::move(path), step};
}

} // namespace vexilo
