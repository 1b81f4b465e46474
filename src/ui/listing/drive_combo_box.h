#pragma once

#include <QByteArray>
#include <QComboBox>

namespace vexilo {

class DirectoryListBox;

// The drive picker: the mounted volumes, shown by their root path. Choosing
// one moves the linked folder list to that volume's root.
class DriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveComboBox(QWidget* parent = nullptr);

    void setDirList(DirectoryListBox* dirList);
    // Re-reads the mounted volumes, keeping the one that holds `directory` chosen.
    void refresh(const QByteArray& directory);
    // The root of row `index`, in native bytes.
    QByteArray root(int index) const;

private:
    void chooseDrive(int index);

    DirectoryListBox* dirList_ = nullptr;
};

} // namespace vexilo
