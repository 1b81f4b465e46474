#include "core/fs/file_error.h"

#include "core/fs/refusal_wording.h"

#include <sys/stat.h>

namespace vexilo {

namespace {

class RefusalCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "vexilo-file"; }

    std::string message(int value) const override
    {
        const RefusalWording* wording = refusalWording(static_cast<FileRefusal>(value));
        return wording ? std::string(wording->english) : "unknown reason";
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
    if (cause && code.category() == fileRefusalCategory()) {
        const RefusalWording* wording = refusalWording(static_cast<FileRefusal>(code.value()));
        if (wording && !wording->englishWithCause.empty())
            return withCause(wording->englishWithCause, cause.message());
    }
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
