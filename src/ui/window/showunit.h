#pragma once

#include "core/fs/file_error.h"
#include "core/preview/page_picture.h"

#include <QWidget>

#include <optional>

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMouseEvent;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

namespace vexilo {

class DirectoryListBox;
class DockLayout;
class DriveComboBox;
class FileListBox;
class FileSystemWorker;
class FilterComboBox;
class PictureBox;
class ScrollBox;
class SpinEdit;
class WebBrowser;
struct PagePictureSource;
struct FileError;

// The main window. Its controls hold all of the program's state; each handler
// reads what it needs from them and hands the work to plain code.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    static const QString kCaption;

    // Controls, in declaration order of the window's design.
    QStackedWidget* PageControl1; // the preview: picture page or browser page, tabs hidden
    QWidget* TabSheet2; // picture page
    QFrame* Panel1; // left side: settings panel over the file browser
    QGroupBox* GroupBox1; // the file browser
    DirectoryListBox* DirectoryListBox1; // folder list: ancestors and subfolders
    QFrame* Panel2; // settings panel
    QLabel* Label5; // "横向缩放%:"
    QLabel* Label6; // "纵向缩放%:"
    QToolButton* SpeedButton1; // padlock: toggles the selection's headers (SpeedButton4Click)
    SpinEdit* SpinEdit3; // horizontal percentage
    SpinEdit* SpinEdit4; // vertical percentage
    QCheckBox* CheckBox2; // keep the aspect ratio: the percentages move together
    ScrollBox* ScrollBox1; // scrolls the bitmap when it is larger than the page
    PictureBox* Image1; // the bitmap, placed and stretched
    QWidget* TabSheet1; // browser page
    WebBrowser* wb2; // the embedded browser
    QPlainTextEdit* Memo1; // hidden: the last picture page's text
    QCheckBox* CheckBox1; // page width: fit the picture to the preview
    QFrame* Panel3; // title bar: dragging it moves the window
    QLabel* Label1; // product title, drawn greyed
    QWidget* Panel11; // the title bar's three buttons
    QToolButton* SpeedButton7; // minimise
    QToolButton* SpeedButton8; // maximise or restore
    QToolButton* SpeedButton9; // close: ends the program
    QLabel* Label2; // studio name and address, drawn greyed
    FileListBox* ListBox1; // file list: current item previewed, selection toggled
    QWidget* Panel4; // drive and filter pickers
    DriveComboBox* DriveComboBox1; // drive picker
    FilterComboBox* FilterComboBox1; // filter picker: the file list's mask
    QToolButton* SpeedButton2; // opens the folder in the file manager
    QToolButton* SpeedButton3; // deletes the current file
    QCheckBox* CheckBox3; // ask before deleting
    // Additions of this program's own (hidden_browsing.cpp).
    QAction* HiddenBrowsing; // checked: hidden pictures show swapped back in memory
    QWidget* HiddenBrowsingEdge; // marks the preview's edge while that is on

public slots:
    void FormCreate();
    void Panel3MouseDown(QMouseEvent* event);
    void SpeedButton7Click();
    void SpeedButton8Click();
    void SpeedButton9Click();
    void ListBox1Click();
    void SpeedButton4Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpinEdit3Change();
    void SpinEdit4Change();
    void CheckBox2Click();
    void CheckBox1Click();
    // Additions of this program's own.
    void ListBox1ContextPopup(const QPoint& globalPos);
    void PeekHiddenPicture();
    void HiddenBrowsingToggled(bool on);

    // The path named on the command line (start_path.cpp): a folder is shown,
    // a file is made current and previewed in its folder. A path it cannot
    // start at is explained in a box and the window stays where it is. True
    // when a file was made current.
    bool openStartPath(const QByteArray& path);
    // The same, then the file's hidden picture is shown with the peek.
    void peekAtStart(const QByteArray& path);
    // F5: reads the folder again, keeping the current file (keyboard.cpp).
    void RereadFolder();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createTitleBar();
    void createLeftSide(DockLayout& formDock);
    void createSettingsPanel();
    void createFileBrowser();
    void createPreviewPages(DockLayout& formDock);
    void centreOnScreen();
    void wireEvents();
    void setTabOrder();
    void createShortcuts();
    void nameControlsForScreenReaders();
    void createHiddenBrowsing();

    PageZoom pageZoom() const;
    // What the current file turned out to be, once the file system answered.
    struct FileLookedAt {
        bool regular = false;
        std::optional<FileError> refusal; // why the browser may not open it
    };
    static FileLookedAt lookAt(const QByteArray& path);
    void showLookedAt(int row, const QByteArray& path, const FileLookedAt& file);
    void showBlankPage();
    void showBitmap(const QByteArray& path);
    void showBitmapPage();
    void placeBitmap();
    void showWebPicture(const QByteArray& path, const std::optional<FileError>& refusal);
    void showPicturePage(const QUrl& picture, const PagePictureSource& source);
    void showInBrowser(const QByteArray& path, const std::optional<FileError>& refusal);
    bool showRefusal(const std::optional<FileError>& refusal);
    bool confirmDelete(const QString& path);
    // While hidden pictures are browsed: shows the file swapped back in
    // memory when it is a hidden picture; false when it is to show as usual.
    bool showHiddenAsItWas(const QByteArray& path);
    void showUnhidden(const QByteArray& path, const QByteArray& unhidden);
    // Reads ahead the picture of the row after `shownRow`, in the way the
    // user is going, so that it shows at once when asked for (read_ahead.cpp).
    void readAheadFrom(int shownRow);

    QByteArray lastShownPath_;
    // Asks the file system on the preview's behalf, so that one that stops
    // answering leaves the window answering.
    FileSystemWorker* fileCalls_;
    // The preview's latest request: an answer for an earlier one is dropped.
    quint64 previewRequest_ = 0;
};

} // namespace vexilo
