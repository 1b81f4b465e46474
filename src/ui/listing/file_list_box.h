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
class LatestCall;

// The folder is read off the window's thread. One that answers within a
// moment is listed at once; while one does not, the list stands empty and
// says it is being read, and it is listed once it answers, unless the user
// has chosen another folder or mask meanwhile.
class FileListBox : public QListView {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    // What the list says while its folder is being read.
    static const QString kReadingText;

    // The current folder, in native bytes: the window's one copy of it.
    QByteArray directory() const { return directory_; }
    // Re-reads when the folder differs from the list's own, or the list was
    // emptied by showReading(). Throws IoError.
    void setDirectory(const QByteArray& directory);
    QString mask() const { return mask_; }
    // Re-reads when the mask differs from the current one. Throws IoError.
    void setMask(const QString& mask) { listWithMask(mask, {}); }
    // The same; `then` runs once the list is filled (see reread()).
    void listWithMask(const QString& mask, std::function<void()> then);
    // Reads the list again from its folder and mask; the selection is lost.
    // `then` runs once the list is filled: at once, or when a slow folder
    // answers. A folder that cannot be read empties the list and throws
    // IoError (in the error box when it answers late).
    void reread(std::function<void()> then = {});
    // Another folder is being read for the list: it empties, says so, and
    // drops its own answers still to come.
    void showReading();
    // Whether the list waits for its folder's names.
    bool isReading() const { return reading_; }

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
    // After files were hidden or shown again: the padlocks are drawn afresh.
    void forgetHeaderStates() { model_->forgetHeaderStates(); }
    // Whether the current item carries the padlock mark of a hidden file.
    bool currentIsMarkedHidden() const;

    // Type-ahead prefixes start afresh after this long without a key.
    static constexpr qint64 kTypeAheadResetMs = 499;
    // For tests: replaces the clock that times type-ahead keys (milliseconds).
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }

signals:
    // The list was filled from its folder.
    void filled();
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
    void paintEvent(QPaintEvent* event) override;

private:
    void fill(FileResult<std::vector<ListedName>> names, const std::function<void()>& then);
    void setReading(bool reading);
    void typeAhead(QKeyEvent* event);
    void selectOnly(int index);
    QPoint currentRowPoint() const;

    FileListModel* model_;
    LatestCall* reads_;
    bool reading_ = false;
    bool emptiedForReading_ = false;
    QByteArray directory_;
    QString mask_;
    QString prefix_;
    qint64 lastKeyMs_ = -1;
    QElapsedTimer elapsed_;
    std::function<qint64()> clock_;
};

} // namespace vexilo
