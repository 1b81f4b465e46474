// The window's texts at each screen scale, read back from a real X server:
// run with QT_SCALE_FACTOR 1, 1.5 and 2 (tests/ui/x11/CMakeLists.txt). At 1 a
// caption and the list rows are the 12-pixel bitmap face pixel for pixel; at
// the other ratios they grow with the window, their letters kept together.
#include "ui/app/application.h"
#include "ui/window/main_window.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/file_list_box.h"
#include "support/ink.h"
#include "support/ui_support.h"

#include <QCheckBox>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

using namespace vexilo;
using namespace vexilo::test;

namespace {

const QString kCaption = QStringLiteral("删除时提示");
const QString kFileName = QStringLiteral("删除测试.png");
const QString kFolderName = QStringLiteral("子文件夹");

// The designed look: the bitmap face at its native size.
QFont designedFace()
{
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Bitmap Song")});
    font.setPixelSize(12);
    return font;
}

// Where a text is shown, in the window's logical pixels.
struct ShownText {
    QString text;
    QRect area;
};

QRect inWindow(const QWidget& window, const QWidget& control, const QRect& area)
{
    return QRect(control.mapTo(&window, area.topLeft()), area.size());
}

// A row of the list by its text.
QRect fileRow(const MainWindow& form, const QString& name)
{
    const FileListBox& files = *form.browser()->fileList();
    return inWindow(form, *files.viewport(), files.visualRect(files.model()->index(rowOf(files, name), 0)));
}

QRect folderRow(const MainWindow& form, const QString& name)
{
    const DirectoryListBox& folders = *form.browser()->folderList();
    for (int row = 0; row < folders.count(); ++row) {
        if (folders.item(row)->text().trimmed() == name) {
            // Right of the folder icon.
            const QRect text = folders.visualItemRect(folders.item(row)).adjusted(20, 0, 0, 0);
            return inWindow(form, *folders.viewport(), text);
        }
    }
    return {};
}

QRect checkBoxCaption(const MainWindow& form, const QCheckBox& box)
{
    QStyleOptionButton option;
    option.initFrom(&box);
    return inWindow(form, box, box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box));
}

// The window as the X server has it, in device pixels.
QImage onScreen(const QWidget& window)
{
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QRect inDevicePixels(const QRect& logical, qreal ratio)
{
    return QRectF(QPointF(logical.topLeft()) * ratio, QSizeF(logical.size()) * ratio).toAlignedRect();
}

bool within(double measured, double expected, double tolerance)
{
    return measured >= expected * (1 - tolerance) && measured <= expected * (1 + tolerance);
}

} // namespace

class TestX11TextScale : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void textsAreTheBitmapFaceAtRatioOne_data() { texts(); }
    void textsAreTheBitmapFaceAtRatioOne();
    void textsGrowWithTheRatio_data() { texts(); }
    void textsGrowWithTheRatio();

private:
    void texts();
    ShownText shown(const QString& which) const;
    qreal ratio() const;

    QTemporaryDir dir_;
    std::unique_ptr<MainWindow> form_;
};

void TestX11TextScale::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(dir_.isValid());
    writePicture(dir_.filePath(QStringLiteral("a.png")), 4, 4);
    writePicture(dir_.filePath(kFileName), 4, 4);
    QVERIFY(QDir(dir_.path()).mkdir(kFolderName));
}

void TestX11TextScale::init()
{
    form_ = makeForm(dir_.path());
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    // No focus frame or highlight on the measured rows.
    form_->browser()->fileList()->setCurrentItem(rowOf(*form_->browser()->fileList(), QStringLiteral("a.png")));
    form_->browser()->fileList()->selectionModel()->clearSelection();
    form_->browser()->folderList()->setCurrentRow(0);
    form_->settings()->keepAspectRatio()->setFocus();
    QTest::qWait(300);
    // The run's scale is the window's, or nothing here is measured at it.
    const qreal expected = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    QCOMPARE(form_->devicePixelRatioF(), expected);
}

void TestX11TextScale::cleanup()
{
    form_.reset();
}

qreal TestX11TextScale::ratio() const
{
    return form_->devicePixelRatioF();
}

void TestX11TextScale::texts()
{
    QTest::addColumn<QString>("which");
    for (const char* which : {"caption", "file row", "folder row"})
        QTest::newRow(which) << QString::fromLatin1(which);
}

ShownText TestX11TextScale::shown(const QString& which) const
{
    if (which == QStringLiteral("caption"))
        return {kCaption, checkBoxCaption(*form_, *form_->settings()->confirmDeletion())};
    if (which == QStringLiteral("file row"))
        return {kFileName, fileRow(*form_, kFileName)};
    return {kFolderName, folderRow(*form_, kFolderName)};
}

void TestX11TextScale::textsAreTheBitmapFaceAtRatioOne()
{
    QFETCH(QString, which);
    QCOMPARE(ratio(), 1.0);
    const ShownText text = shown(which);
    QVERIFY(!text.area.isEmpty());
    QCOMPARE(form_->settings()->confirmDeletion()->text(), kCaption);
    const QImage ink = inkIn(onScreen(*form_), text.area);
    QVERIFY2(ink == inkOfText(designedFace(), text.text), qPrintable(text.text));
}

// Measured against the designed look times the ratio: as tall and as wide
// within 15 %, and no wider gaps between letters than the designed face has,
// give or take two of its pixels.
void TestX11TextScale::textsGrowWithTheRatio()
{
    QFETCH(QString, which);
    QVERIFY(ratio() > 1.0);
    const ShownText text = shown(which);
    QVERIFY(!text.area.isEmpty());
    const QImage designed = inkOfText(designedFace(), text.text);
    const QImage ink = inkIn(onScreen(*form_), inDevicePixels(text.area, ratio()));
    const QString figures = QStringLiteral("%1: %2x%3 pixels of ink, widest gap %4; designed %5x%6, gap %7, ratio %8")
                                .arg(text.text)
                                .arg(ink.width())
                                .arg(ink.height())
                                .arg(widestInkGap(ink))
                                .arg(designed.width())
                                .arg(designed.height())
                                .arg(widestInkGap(designed))
                                .arg(ratio());
    qInfo("%s", qPrintable(figures));
    QVERIFY2(within(ink.height(), designed.height() * ratio(), 0.15), qPrintable(figures));
    QVERIFY2(within(ink.width(), designed.width() * ratio(), 0.15), qPrintable(figures));
    QVERIFY2(widestInkGap(ink) <= (widestInkGap(designed) + 2) * ratio(), qPrintable(figures));
}

int main(int argc, char** argv)
{
    Application app(argc, argv);
    TestX11TextScale test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_x11_text_scale.moc"
