#pragma once

#include <QComboBox>

namespace vexilo {

// The filter picker: choosing a row says its mask (maskChosen);
// the file browser gives it to the file list.
class FilterComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit FilterComboBox(QWidget* parent = nullptr);

    QString mask() const;

signals:
    void maskChosen(const QString& mask);
};

} // namespace vexilo
