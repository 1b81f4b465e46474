// The main window's stored design: every control at its place, with its
// captions, hints, fonts and docking.
#include "ui/controls/dock_layout.h"
#include "ui/controls/interface_font.h"
#include "ui/window/showunit.h"
#include "ui/controls/spin_edit.h"
#include "ui/controls/sunken_edge_panel.h"
#include "ui/controls/title_label.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/drive_combo_box.h"
#include "ui/listing/file_list_box.h"
#include "ui/listing/filter_combo_box.h"
#include "ui/listing/row_delegate.h"
#include "ui/preview/picture_box.h"
#include "ui/preview/scroll_box.h"
#include "ui/resource_names.h"
#include "ui/preview/web_browser.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QToolButton>

namespace vexilo {

namespace {

const QColor kMoneyGreen(192, 220, 192);
// The classic 3-D colours of a sunken edge.
const QColor kEdgeShadow(128, 128, 128);
const QColor kEdgeDarkShadow(64, 64, 64);
const QColor kEdgeHighlight(255, 255, 255);
const QColor kEdgeLight(212, 208, 200);

void fillWith(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QFrame* panel(QWidget* parent, QFrame::Shadow shadow, int lineWidth)
{
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Panel | shadow);
    frame->setLineWidth(lineWidth);
    return frame;
}

template <typename Label = QLabel>
QLabel* label(QWidget* parent, const QString& caption, const QRect& bounds)
{
    auto* l = new Label(caption, parent);
    l->setGeometry(bounds);
    return l;
}

QToolButton* speedButton(QWidget* parent, QLatin1String glyph, const QString& hint, const QRect& bounds)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(QIcon(glyph));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(hint);
    button->setGeometry(bounds);
    return button;
}

QCheckBox* checkBox(QWidget* parent, const QString& caption, bool ticked, const QRect& bounds)
{
    auto* box = new QCheckBox(caption, parent);
    box->setChecked(ticked);
    box->setGeometry(bounds);
    return box;
}

SpinEdit* spinEdit(QWidget* parent, const QRect& bounds)
{
    auto* edit = new SpinEdit(parent);
    edit->setRange(10, 900);
    edit->setValue(100);
    edit->setGeometry(bounds);
    return edit;
}

} // namespace

const QString TForm1::kCaption = QStringLiteral("Vexilo - 免费软件 - Vexilo 工作室 (vexilo.example.org)");

void TForm1::createControls()
{
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowTitle(kCaption);
    setWindowIcon(QIcon(resources::kMainIcon));
    resize(695, 513);
    setFont(songFont(12));
    // Each side is docked as soon as it exists, before its own children are
    // docked in it: hidden pages get their sizes only from a docked parent.
    auto* formDock = new DockLayout(this, {});
    createTitleBar();
    formDock->dock(Panel3, Dock::Top);
    createLeftSide(*formDock);
    createPreviewPages(*formDock);
}

// The title bar, in a two-tone sunken edge 2 pixels wide: the two title
// labels and the three window buttons.
void TForm1::createTitleBar()
{
    Panel3 = new SunkenEdgePanel(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(0, 0, 695, 34);
    Panel3->setFont(songFont(16));
    fillWith(Panel3, kMoneyGreen);
    QPalette edge = Panel3->palette();
    edge.setColor(QPalette::Dark, kEdgeShadow);      // top and left, outside
    edge.setColor(QPalette::Shadow, kEdgeDarkShadow); // top and left, inside
    edge.setColor(QPalette::Light, kEdgeHighlight);   // bottom and right, outside
    edge.setColor(QPalette::Midlight, kEdgeLight);    // bottom and right, inside
    Panel3->setPalette(edge);
    auto* titleDock = new DockLayout(Panel3, {2, 2, 6, 6});

    Label1 = label<TitleLabel>(Panel3, QStringLiteral("Vexilov2.0"), {4, 7, 112, 16});
    Label1->setFont(heiFont(16));
    // Blue while enabled; the title labels are disabled, so they draw embossed.
    QPalette blue = Label1->palette();
    blue.setColor(QPalette::Active, QPalette::WindowText, Qt::blue);
    blue.setColor(QPalette::Inactive, QPalette::WindowText, Qt::blue);
    Label1->setPalette(blue);
    Label2 = label<TitleLabel>(Panel3, QStringLiteral("Vexilo 工作室 (www.vexilo.example.org)"), {171, 8, 336, 16});
    for (QLabel* title : {Label1, Label2}) {
        title->setEnabled(false);
        // A press on the title text is a press on the title bar.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    Panel11 = new QWidget(Panel3);
    Panel11->setGeometry(563, 2, 126, 26);
    // A press beside the buttons is no press on the title bar.
    Panel11->setAttribute(Qt::WA_NoMousePropagation);
    SpeedButton7 = speedButton(Panel11, resources::kMinimizeGlyph, QStringLiteral("最小化"), {38, 0, 25, 25});
    SpeedButton8 = speedButton(Panel11, resources::kMaximizeGlyph, QStringLiteral("窗口最大化/还原"), {66, 0, 25, 25});
    SpeedButton9 = speedButton(Panel11, resources::kCloseGlyph, QStringLiteral("退出程序"), {95, 0, 25, 25});
    titleDock->dock(Panel11, Dock::Right);
}

// The left side: the settings panel over the file browser.
void TForm1::createLeftSide(DockLayout& formDock)
{
    Panel1 = panel(this, QFrame::Raised, 1);
    Panel1->setGeometry(0, 34, 231, 479);
    auto* panel1Caption = label(Panel1, QStringLiteral("Panel1"), {0, 0, 231, 479});
    panel1Caption->setAlignment(Qt::AlignCenter);
    panel1Caption->lower(); // covered entirely by the panels docked over it
    auto* leftDock = new DockLayout(Panel1, {1, 1, 1, 1});
    formDock.dock(Panel1, Dock::Left);
    createSettingsPanel();
    leftDock->dock(Panel2, Dock::Top);
    createFileBrowser();
    leftDock->dock(GroupBox1, Dock::Client);
}

// The percentages, the three check boxes, the three command buttons and the
// hidden page text.
void TForm1::createSettingsPanel()
{
    Panel2 = panel(Panel1, QFrame::Sunken, 1);
    Panel2->setGeometry(1, 1, 229, 96);
    Label5 = label(Panel2, QStringLiteral("横向缩放%:"), {12, 7, 60, 12});
    Label6 = label(Panel2, QStringLiteral("纵向缩放%:"), {12, 29, 60, 12});
    SpinEdit3 = spinEdit(Panel2, {97, 2, 66, 21});
    SpinEdit4 = spinEdit(Panel2, {97, 26, 66, 21});
    CheckBox2 = checkBox(Panel2, QStringLiteral("保持纵横比"), true, {9, 51, 83, 17});
    CheckBox1 = checkBox(Panel2, QStringLiteral("页面宽度"), false, {97, 52, 71, 17});
    CheckBox3 = checkBox(Panel2, QStringLiteral("删除时提示"), true, {7, 70, 97, 17});
    SpeedButton1 = speedButton(Panel2, resources::kPadlockGlyph, QStringLiteral("加密/解密"), {189, 4, 25, 26});
    SpeedButton2 = speedButton(Panel2, resources::kOpenFolderGlyph, QString(), {188, 34, 25, 25});
    SpeedButton3 = speedButton(Panel2, resources::kDeleteGlyph, QString(), {187, 64, 25, 25});
    Memo1 = new QPlainTextEdit(QStringLiteral("Memo1"), Panel2);
    Memo1->setGeometry(320, 32, 89, 57);
    Memo1->setVisible(false);
}

// The folder list over the file list, the drive and filter pickers below;
// wireEvents links them.
void TForm1::createFileBrowser()
{
    GroupBox1 = new QGroupBox(Panel1);
    GroupBox1->setGeometry(1, 97, 229, 381);
    auto* browserDock = new DockLayout(GroupBox1, {2, 14, 2, 2});
    DirectoryListBox1 = new DirectoryListBox(GroupBox1);
    DirectoryListBox1->resize(225, 145);
    setItemHeight(*DirectoryListBox1, 16);
    ListBox1 = new FileListBox(GroupBox1);
    setItemHeight(*ListBox1, 12);
    Panel4 = new QWidget(GroupBox1);
    Panel4->resize(225, 26);
    DriveComboBox1 = new DriveComboBox(Panel4);
    DriveComboBox1->setGeometry(6, 3, 59, 18);
    FilterComboBox1 = new FilterComboBox(Panel4);
    FilterComboBox1->setGeometry(69, 3, 154, 20);
    browserDock->dock(DirectoryListBox1, Dock::Top);
    browserDock->dock(Panel4, Dock::Bottom);
    browserDock->dock(ListBox1, Dock::Client);
}

// The right side: the picture page and the browser page, tabs hidden.
void TForm1::createPreviewPages(DockLayout& formDock)
{
    PageControl1 = new QStackedWidget(this);
    PageControl1->setContentsMargins(4, 6, 4, 4);
    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setWindowTitle(QStringLiteral("预览"));
    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setWindowTitle(QStringLiteral("TabSheet1"));
    PageControl1->addWidget(TabSheet2);
    PageControl1->addWidget(TabSheet1);
    PageControl1->setCurrentWidget(TabSheet1);
    formDock.dock(PageControl1, Dock::Client);
    // The stack sizes only its current page; the hidden page must fit too, as
    // the preview reads its size before showing it.
    auto* pageDock = new DockLayout(PageControl1, PageControl1->contentsMargins());
    pageDock->dock(TabSheet2, Dock::Client);
    pageDock->dock(TabSheet1, Dock::Client);

    ScrollBox1 = new ScrollBox(TabSheet2);
    Image1 = new PictureBox(ScrollBox1->canvas());
    Image1->setGeometry(32, 24, 105, 105);
    Image1->setAutoSize(true);
    (new DockLayout(TabSheet2, {}))->dock(ScrollBox1, Dock::Client);

    wb2 = new WebBrowser(TabSheet1);
    (new DockLayout(TabSheet1, {}))->dock(wb2, Dock::Client);
    // The engine's view, and its inner widget, come with the first page; they
    // join the tab chain then (see eventFilter).
    wb2->installEventFilter(this);
    connect(wb2, &WebBrowser::engineCreated, this, [this] {
        wb2->view()->installEventFilter(this);
        setTabOrder();
    });
    // The picture page or the engine's view holds the browser's tab stop,
    // whichever shows.
    connect(wb2, &WebBrowser::focusTargetChanged, this, &TForm1::setTabOrder);
}

void TForm1::setTabOrder()
{
    QWidget* browser = wb2;
    while (browser->focusProxy())
        browser = browser->focusProxy();
    const QList<QWidget*> order{ScrollBox1, browser, DirectoryListBox1, ListBox1, DriveComboBox1, FilterComboBox1,
                                SpinEdit3, SpinEdit4, CheckBox2, Memo1, CheckBox1, CheckBox3};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

} // namespace vexilo
