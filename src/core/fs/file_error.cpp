#include "core/fs/file_error.h"

#include "core/fs/refusal_wording.h"
#ifdef _WIN32
#include "core/fs/wtf8.h"
#endif

#ifndef _WIN32
#include <sys/stat.h>
#endif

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
    // One object for the whole program: error categories compare by address, and reason() relies
    // on that to know a refusal.
    static const RefusalCategory category;
    return category;
}

#ifndef _WIN32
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
#endif

std::error_code make_error_code(FileRefusal refusal) noexcept
{
    return {static_cast<int>(refusal), fileRefusalCategory()};
}

std::string FileError::reason() const
{
    // The category must be checked too, since numbers overlap: value 1 is FileRefusal::Fifo here
    // but EPERM in the generic category. Without a cause, or a wording that takes one, the plain
    // message stands.
    if (cause && code.category() == fileRefusalCategory()) {
        const RefusalWording* wording = refusalWording(static_cast<FileRefusal>(code.value()));
        if (wording && !wording->englishWithCause.empty())
            return withCause(wording->englishWithCause, cause.message());
    }
    return code.message();
}

std::string FileError::message() const
{
    return pathText(path) + ": " + reason();
}

std::string pathText(const std::filesystem::path& path)
{
#ifdef _WIN32
    // WTF-8, so a name with a lone surrogate is written too, and read back
    // by pathFromText as the same name.
    const std::wstring& wide = path.native();
    return wtf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
#else
    return path.native();
#endif
}

std::filesystem::path pathFromText(std::string_view text)
{
#ifdef _WIN32
    const std::u16string wide = utf16FromWtf8(text);
    return std::filesystem::path(std::wstring(wide.begin(), wide.end()));
#else
    return std::filesystem::path(text);
#endif
}

FileError systemError(int error, std::filesystem::path path, FileStep step)
{
    return {std::error_code(error, std::generic_category()), std::move(path), step};
}

} // namespace vexilo
