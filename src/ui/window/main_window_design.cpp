// The main window's stored design: every part at its place, and each
// control under its name from the design.
#include "ui/window/main_window.h"

#include "ui/controls/dock_layout.h"
#include "ui/controls/interface_font.h"
#include "ui/controls/spin_edit.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/drive_combo_box.h"
#include "ui/listing/file_list_box.h"
#include "ui/listing/filter_combo_box.h"
#include "ui/preview/picture_box.h"
#include "ui/preview/scroll_box.h"
#include "picture/preview_session.h"
#include "ui/preview/browser_view.h"
#include "ui/resource_names.h"
#include "ui/window/padlock_batch.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

namespace vexilo {

const QString MainWindow::kCaption = QStringLiteral("Vexilo - 免费软件 - Vexilo 工作室 (vexilo.example.org)");

// Each control keeps its name from the stored design as its objectName; the
// member that holds it says what it does. Columns: design name, member,
// the design's handler of the control's event and the function that does its
// job now; a comment says the control's role.
std::vector<MainWindow::DesignRow> MainWindow::designTable()
{
    return {
        {"Form1", this, "FormCreate", &PreviewSession::showBlank},                  // the window; starts blank
        {"Panel3", titleBar_, "Panel3MouseDown", &TitleBar::startMove},             // title bar: drags the window
        {"Label1", titleBar_->productTitle()},                                      // product title, greyed
        {"Label2", titleBar_->studioTitle()},                                       // studio name and address
        {"Panel11", titleBar_->windowButtons()},                                    // the title bar's buttons
        {"SpeedButton7", titleBar_->minimiseButton(), "SpeedButton7Click", &TitleBar::minimiseWindow},
        {"SpeedButton8", titleBar_->maximiseButton(), "SpeedButton8Click", &TitleBar::toggleMaximised},
        {"SpeedButton9", titleBar_->closeButton(), "SpeedButton9Click", &TitleBar::closeWindow}, // ends the program
        {"Panel1", leftSide_},                                                      // settings over the browser
        {"Panel2", settings_},                                                      // settings panel
        {"Label5", settings_->horizontalZoomLabel()},                               // "横向缩放%:"
        {"Label6", settings_->verticalZoomLabel()},                                 // "纵向缩放%:"
        {"SpinEdit3", settings_->horizontalZoom(), "SpinEdit3Change", &SettingsPanel::verticalFollowsHorizontal},
        {"SpinEdit4", settings_->verticalZoom(), "SpinEdit4Change", &SettingsPanel::horizontalFollowsVertical},
        {"CheckBox2", settings_->keepAspectRatio(), "CheckBox2Click", &SettingsPanel::matchVerticalToHorizontal},
        {"CheckBox1", settings_->pageWidth(), "CheckBox1Click", &MainWindow::showCurrentFile}, // fit to the preview
        {"CheckBox3", settings_->confirmDeletion()},                                // ask before deleting
        {"SpeedButton1", settings_->padlockButton(), "SpeedButton4Click", &MainWindow::hideOrShowSelected},
        {"SpeedButton2", settings_->openFolderButton(), "SpeedButton2Click", &MainWindow::openCurrentFolder},
        {"SpeedButton3", settings_->deleteButton(), "SpeedButton3Click", &MainWindow::deleteCurrentFile},
        {"Memo1", settings_->hiddenDesignText()},                                   // hidden, keeps the design's text
        {"GroupBox1", browser_},                                                    // file browser
        {"DirectoryListBox1", browser_->folderList()},                              // ancestors and subfolders
        {"ListBox1", browser_->fileList(), "ListBox1Click", &MainWindow::showCurrentFile}, // current file shown
        {"Panel4", browser_->pickers()},                                            // drive and filter pickers
        {"DriveComboBox1", browser_->drivePicker()},                                // drive picker
        {"FilterComboBox1", browser_->filterPicker()},                              // the file list's mask
        {"PageControl1", preview_},                                                 // preview: one of two pages
        {"TabSheet2", preview_->bitmapPage()},                                      // bitmap page
        {"ScrollBox1", preview_->bitmapScroller()},                                 // scrolls a large bitmap
        {"Image1", preview_->bitmapView()},                                         // the bitmap, placed, stretched
        {"TabSheet1", preview_->browserPage()},                                     // browser page
        {"wb2", preview_->browserView()},                                           // the embedded browser
    };
}

void MainWindow::nameControlsByDesign()
{
    for (const DesignRow& row : designTable())
        row.control->setObjectName(QLatin1String(row.name));
}

void MainWindow::createParts()
{
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowTitle(kCaption);
    setWindowIcon(QIcon(resources::kMainIcon));
    resize(695, 513);
    setFont(songFont(12));
    // Each side is docked as soon as it exists, before its own children are
    // docked in it: hidden pages get their sizes only from a docked parent.
    auto* windowDock = new DockLayout(this, {});
    titleBar_ = new TitleBar(this);
    windowDock->dock(titleBar_, Dock::Top);
    createLeftSide(*windowDock);
    preview_ = new PreviewPane(this, *windowDock);
    session_ = new PreviewSession([this] { return preview_->views(); }, this);
    hiddenBrowsing_ = new HiddenBrowsing(this, preview_, kCaption);
    padlockBatch_ = new PadlockBatch(this, preview_);
    nameControlsByDesign();
}

// The left side: the settings panel over the file browser.
void MainWindow::createLeftSide(DockLayout& windowDock)
{
    leftSide_ = new QFrame(this);
    leftSide_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    leftSide_->setLineWidth(1);
    leftSide_->setGeometry(0, 34, 231, 479);
    auto* caption = new QLabel(QStringLiteral("Panel1"), leftSide_);
    caption->setGeometry(0, 0, 231, 479);
    caption->setAlignment(Qt::AlignCenter);
    caption->lower(); // covered entirely by the panels docked over it
    auto* leftDock = new DockLayout(leftSide_, {1, 1, 1, 1});
    windowDock.dock(leftSide_, Dock::Left);
    settings_ = new SettingsPanel(leftSide_);
    leftDock->dock(settings_, Dock::Top);
    browser_ = new FileBrowser(leftSide_);
    leftDock->dock(browser_, Dock::Client);
}

// The design's order, with the browser's stop wherever its focus is held.
void MainWindow::setTabOrder()
{
    QWidget* browser = preview_->browserView();
    while (browser->focusProxy())
        browser = browser->focusProxy();
    const QList<QWidget*> order{preview_->bitmapScroller(), browser,
                                browser_->folderList(), browser_->fileList(),
                                browser_->drivePicker(), browser_->filterPicker(),
                                settings_->horizontalZoom(), settings_->verticalZoom(),
                                settings_->keepAspectRatio(), settings_->pageWidth(),
                                settings_->confirmDeletion()};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

} // namespace vexilo
