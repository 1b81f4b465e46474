#include "core/preview/preview_kind.h"
#include "core/text/path_text.h"
#include "ui/listing/file_list_box.h"
#include "ui/preview/web_browser.h"
#include "ui/window/showunit.h"

namespace vexilo {

// A picture page's picture is read ahead, as picture viewers do: people go
// through a folder one row after another, and a photo takes longer to
// decode than a key takes to come. Bitmaps and other files are not.
void TForm1::readAheadFrom(int shownRow)
{
    // Down, unless the file shown before is the one below: then up.
    const bool goingUp
        = shownRow + 1 < ListBox1->count() && ListBox1->itemPath(shownRow + 1) == lastShownPath_;
    lastShownPath_ = ListBox1->itemPath(shownRow);
    const int next = shownRow + (goingUp ? -1 : 1);
    if (next < 0 || next >= ListBox1->count())
        return;
    const QByteArray path = ListBox1->itemPath(next);
    if (previewKindFor(displayText(path)) != PreviewKind::WebPicture)
        return;
    wb2->readAhead(PagePictureSource::file(path), pageZoom());
}

} // namespace vexilo
