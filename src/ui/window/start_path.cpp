// Where the window starts: the path named on its command line.
#include "ui/window/showunit.h"

#include "core/listing/native_path.h"
#include "core/listing/start_path.h"
#include "core/text/message_text.h"
#include "core/text/path_text.h"
#include "ui/app/handler_guard.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/file_list_box.h"
#include "ui/listing/filter_combo_box.h"

namespace vexilo {

bool TForm1::openStartPath(const QByteArray& path)
{
    const FileResult<StartPlace> place = startPlaceFor(path);
    if (!place) {
        showWarningBox(this, QStringLiteral("无法打开“%1”：%2\n从当前文件夹开始。")
                                 .arg(displayText(path), reasonText(place.error())));
        return false;
    }
    // The folder list says where it went; the file list follows (wireEvents).
    DirectoryListBox1->setDirectory(place->folder);
    if (place->fileName.isEmpty())
        return false;

    int row = ListBox1->rowOfName(place->fileName);
    if (row < 0) {
        // The filter hides it: the first filter that lists it is chosen.
        const int filter = firstFilterListing(place->fileName);
        if (filter < 0) {
            showWarningBox(this, QStringLiteral("文件列表不显示名称以“.”开头的文件：%1")
                                     .arg(displayText(place->fileName)));
            return false;
        }
        FilterComboBox1->setCurrentIndex(filter);
        ListBox1->setMask(FilterComboBox1->mask());
        row = ListBox1->rowOfName(place->fileName);
    }
    if (row < 0)
        return false; // gone between the look and the read
    ListBox1->chooseItem(row);
    ListBox1Click();
    return true;
}

void TForm1::peekAtStart(const QByteArray& path)
{
    if (openStartPath(path))
        PeekHiddenPicture();
}

} // namespace vexilo
