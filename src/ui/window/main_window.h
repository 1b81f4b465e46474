#pragma once

#include "core/fs/file_error.h"
#include "core/listing/start_path.h"
#include "ui/window/file_browser.h"
#include "ui/window/hidden_browsing.h"
#include "ui/window/preview_pane.h"
#include "ui/window/settings_panel.h"
#include "ui/window/title_bar.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QFrame;

namespace vexilo {

class BatchBusyState;
class DockLayout;
class FileSystemWorker;
class LatestCall;
class PadlockBatch;
class PreviewSession;
struct BatchResult;

// The main window: it lays out its parts (main_window_design.cpp), wires
// them together and holds the commands on the file list's files: the
// padlock, delete and open-folder, the file menu and the peek.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    // The member function that does what a handler of the stored design did;
    // held as a pointer, so that the compiler checks that it exists.
    using DesignRole = std::variant<std::monostate, void (MainWindow::*)(), void (TitleBar::*)(),
                                    void (TitleBar::*)(QMouseEvent*), void (SettingsPanel::*)(),
                                    void (PreviewSession::*)()>;
    // One control of the stored design: its design name, the control, and
    // for a control whose event the design handled, that handler's name and
    // its role now.
    struct DesignRow {
        const char* name;
        QObject* control;
        const char* handler = nullptr;
        DesignRole role = {};
    };

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    static const QString kCaption;

    // The one table of the stored design (main_window_design.cpp).
    std::vector<DesignRow> designTable();

    TitleBar* titleBar() const { return titleBar_; }
    // The left side: the settings panel over the file browser.
    QFrame* leftSide() const { return leftSide_; }
    SettingsPanel* settings() const { return settings_; }
    FileBrowser* browser() const { return browser_; }
    PreviewPane* preview() const { return preview_; }
    // Decides what the preview shows; the preview draws it.
    PreviewSession* previewSession() const { return session_; }
    HiddenBrowsing* hiddenBrowsing() const { return hiddenBrowsing_; }
    PadlockBatch* padlockBatch() const { return padlockBatch_; }

    // Shows the file list's current file in the preview. The file system is
    // asked what the file is off the window's thread; while it keeps that
    // waiting the page is blank, and the file shows once it answers, unless
    // something else was shown meanwhile.
    void showCurrentFile();
    // The padlock: hides or shows again the header of every selected file, in list order,
    // off the window's thread. The busy state lasts until the batch ends;
    // then the list's marks and the preview show the files as they now are.
    // While one batch runs, another press only says so.
    void hideOrShowSelected();
    // Opens the file list's folder in the desktop's file manager.
    void openCurrentFolder();
    // Deletes the file list's file off the window's thread, then shows the
    // file that takes its place once the list is read again.
    void deleteCurrentFile();
    // Shows the current hidden picture as it reads once unhidden, swapped
    // back in memory only: the file keeps its bytes and its time. The next
    // refresh shows it as it is again. Read off the window's thread: the page
    // is blank until the picture is there, and dropped if the user moved on.
    void peekCurrentFile();
    // F5: reads the folder again, keeping the current file, and shows it.
    void rereadFolder();
    // The path named on the command line: a folder is shown, a file is made
    // current and previewed in its folder (once the folder answers, when it
    // is slow). A path it cannot start at is explained in a box and the
    // window stays where it is. True when a file was made current at once.
    bool openStartPath(const QByteArray& path);
    // The same, then the file's hidden picture is shown with the peek.
    void peekAtStart(const QByteArray& path);

protected:
    // During a batch the window closes once the batch has stopped after the
    // file in hand: never with a header half swapped.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createParts();
    void createLeftSide(DockLayout& windowDock);
    void nameControlsByDesign();
    void centreOnScreen();
    void wireParts();
    void createShortcuts();
    void setTabOrder();
    // What the window knows of the file list's row `row` for the preview.
    PreviewContext previewContextOf(int row) const;
    bool openStartPathThen(const QByteArray& path, const std::function<void()>& afterShown);
    bool goToStartPlace(const QByteArray& path, const FileResult<StartPlace>& place,
                        const std::function<void()>& afterShown);
    bool makeStartFileCurrent(const QByteArray& fileName);
    void finishBatch(const std::vector<QByteArray>& names, const BatchResult& result);
    void pressPadlock();
    void showFileMenu(const QPoint& globalPos);
    bool confirmDelete(const QString& path);
    void showAfterDelete(const QByteArray& folder, const QByteArray& path, const FileResult<void>& deleted);

    TitleBar* titleBar_;
    QFrame* leftSide_;
    SettingsPanel* settings_;
    FileBrowser* browser_;
    PreviewPane* preview_;
    PreviewSession* session_;
    HiddenBrowsing* hiddenBrowsing_;
    PadlockBatch* padlockBatch_;
    std::unique_ptr<BatchBusyState> batchBusy_; // while a batch runs
    bool closeAfterBatch_ = false;
    // Asks the file system where the path named at start leads, so that one
    // that stops answering leaves the window answering; a late answer is
    // dropped once the preview was asked for another file.
    LatestCall* startCalls_;
    // Deletes, each followed by its re-read however long it takes.
    FileSystemWorker* deleteCalls_;
};

} // namespace vexilo
