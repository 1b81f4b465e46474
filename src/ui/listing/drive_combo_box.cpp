#include "ui/listing/drive_combo_box.h"

#include "core/calls/latest_call.h"
#include "core/listing/mount_table.h"
#include "core/listing/native_path.h"
#include "core/text/path_text.h"
#include "ui/app/handler_guard.h"

#include <QSignalBlocker>

namespace vexilo {

DriveComboBox::DriveComboBox(QWidget* parent)
    : QComboBox(parent), reads_(new LatestCall(this))
{
    refresh(absoluteCleanPath(currentDirectoryBytes()));
    connect(this, &QComboBox::activated, this, [this](int index) { runHandler([&] { chooseDrive(index); }); });
}

void DriveComboBox::refresh(const QByteArray& directory)
{
    const auto show = [this, directory](const std::vector<QByteArray>& roots) { showRoots(roots, directory); };
    if (const std::optional<std::vector<QByteArray>> roots
        = reads_->ask<std::vector<QByteArray>>([] { return mountedVolumeRoots(); },
                                               [show](const std::vector<QByteArray>& late) { runHandler([&] { show(late); }); }))
        show(*roots);
}

void DriveComboBox::showRoots(const std::vector<QByteArray>& roots, const QByteArray& directory)
{
    const QSignalBlocker blocker(this);
    clear();
    for (const QByteArray& root : roots)
        addItem(displayText(root), root);
    setCurrentIndex(findData(volumeRootOf(directory, roots)));
}

QByteArray DriveComboBox::root(int index) const
{
    return itemData(index).toByteArray();
}

void DriveComboBox::chooseDrive(int index)
{
    if (index >= 0)
        emit driveChosen(root(index));
}

} // namespace vexilo
