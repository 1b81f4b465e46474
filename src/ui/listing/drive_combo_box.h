#pragma once

#include <QByteArray>
#include <QComboBox>

namespace vexilo {

// The drive picker: the mounted volumes, shown by their root path. Choosing
// one says which root (driveChosen); the file browser moves the folder list
// there.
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
};

} // namespace vexilo
