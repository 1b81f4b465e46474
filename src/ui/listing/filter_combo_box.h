#pragma once

#include <QComboBox>

namespace vexilo {

class FileListBox;

// The filter picker: choosing a row gives its mask to the linked file list.
class FilterComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit FilterComboBox(QWidget* parent = nullptr);

    void setFileList(FileListBox* fileList) { fileList_ = fileList; }
    QString mask() const;

private:
    FileListBox* fileList_ = nullptr;
};

} // namespace vexilo
