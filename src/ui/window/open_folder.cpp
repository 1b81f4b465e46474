#include "ui/window/open_folder.h"

#ifdef _WIN32
#include "core/listing/native_path.h"

#include <windows.h>

#include <shellapi.h>
#else
#include "core/preview/page_builder.h"

#include <QDesktopServices>
#endif

namespace vexilo {

bool openFolder(const QByteArray& directory)
{
#ifdef _WIN32
    // Explorer is handed the folder's own UTF-16 name: no URL on the way
    // that could lose a character of it.
    std::wstring folder = toFsPath(directory).native();
    for (wchar_t& c : folder) {
        if (c == L'/')
            c = L'\\';
    }
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"explore", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
#else
    return QDesktopServices::openUrl(fileUrlOf(directory));
#endif
}

} // namespace vexilo
