#pragma once

#include <QByteArray>
#include <QComboBox>

#include <vector>

namespace vexilo {

class LatestCall;

// The drive picker: the mounted volumes, shown by their root path. Choosing
// one says which root (driveChosen); the file browser moves the folder list
// there. The volumes are asked for off the window's thread (a share that
// stopped answering stalls the question of its size): until they answer,
// the picker shows those it knew.
class DriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveComboBox(QWidget* parent = nullptr);

    // Re-reads the mounted volumes, keeping the one that holds `directory` chosen.
    void refresh(const QByteArray& directory);
    // The root of row `index`, in native bytes.
    QByteArray root(int index) const;

signals:
    void driveChosen(const QByteArray& root);

private:
    void chooseDrive(int index);
    void showRoots(const std::vector<QByteArray>& roots, const QByteArray& directory);

    LatestCall* reads_;
};

} // namespace vexilo
