#pragma once

#include "ui/listing/file_list_model.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QListView>

#include <functional>
#include <vector>

namespace vexilo {

// The file list: the files of one folder that match a mask, several of which
// may be selected. The current item (the focus) and the selection are
// independent; after every read item 0 is current and nothing is selected.
class FileListBox : public QListView {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    // The current folder, in native bytes: the window's one copy of it.
    QByteArray directory() const { return directory_; }
    // Re-reads when the folder differs from the list's own. Throws IoError.
    void setDirectory(const QByteArray& directory);
    QString mask() const { return mask_; }
    // Re-reads when the mask differs from the current one. Throws IoError.
    void setMask(const QString& mask);
    // Reads the list again from its folder and mask; the selection is lost.
    // Throws IoError when the folder cannot be read.
    void reread();

    int count() const;
    // The text shown for an item, and the name's native bytes.
    QString item(int index) const;
    QByteArray nativeItem(int index) const;
    // The full path of an item: the folder joined with its name.
    QByteArray itemPath(int index) const;
    // The focused item's index; -1 when the list is empty.
    int currentItem() const;
    // Moves the focus to the item without selecting it.
    void setCurrentItem(int index);
    bool isSelected(int index) const;
    // The selected items' indexes, in list order.
    QList<int> selectedItemIndexes() const;
    // Makes the item current and the only one selected, as a click does.
    void chooseItem(int index);
    // The row whose name has exactly these bytes; -1 when none has.
    int rowOfName(const QByteArray& name) const;

    // The current item's name when it is also selected; otherwise empty.
    QByteArray fileName() const;
    // The folder joined with fileName(); empty when fileName() is.
    QByteArray filePath() const;
    // After files were toggled: the padlocks are drawn afresh.
    void forgetHeaderStates() { model_->forgetHeaderStates(); }
    // Whether the current item carries the padlock mark of a hidden file.
    bool currentIsMarkedHidden() const;

    // Type-ahead prefixes start afresh after this long without a key.
    static constexpr qint64 kTypeAheadResetMs = 499;
    // For tests: replaces the clock that times type-ahead keys (milliseconds).
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }

signals:
    // An item was clicked (also the current one) or the current item moved by keyboard.
    void itemClicked();
    // The context menu of the current item is asked for, by a right click
    // or by the Menu key or Shift+F10; at `globalPos`.
    void contextMenuAsked(const QPoint& globalPos);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyboardSearch(const QString& search) override;

private:
    void typeAhead(QKeyEvent* event);
    void selectOnly(int index);
    QPoint currentRowPoint() const;

    FileListModel* model_;
    QByteArray directory_;
    QString mask_;
    QString prefix_;
    qint64 lastKeyMs_ = -1;
    QElapsedTimer elapsed_;
    std::function<qint64()> clock_;
};

} // namespace vexilo
