// Screenshots for judging how the window reads, enlarged without smoothing so
// single pixels can be seen. Run by scripts/screenshot.sh under Xvfb.
//
//   vexilo_screenshot fonts OUTDIR    every interface text in each candidate
//                                     face and rendering, one sheet each
//   vexilo_screenshot window OUTDIR   the window, its settings panel and the
//                                     delete question as the program draws them
#include "ui/app/application.h"
#include "ui/controls/interface_font.h"
#include "core/text/message_text.h"
#include "ui/window/main_window.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/file_list_box.h"
#include "ui/preview/browser_view.h"
#include "support/ui_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QMessageBox>
#include <QPainter>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <cerrno>
#include <cstdio>

using namespace vexilo;

namespace {

// One pixel becomes a block of 4 by 4 unless the caller gives another zoom.
constexpr int kZoom = 4;

QImage enlarged(const QImage& image, int zoom = kZoom)
{
    // FastTransformation repeats the nearest pixel instead of blending. Both sides are multiplied
    // alike, so the shape is kept although the aspect ratio is ignored: 100 by 20 becomes 400 by
    // 80.
    return image.scaled(image.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// The image format follows from the suffix of the path. The message goes out here, so callers just
// turn false into an exit code.
bool save(const QImage& image, const QString& path)
{
    if (image.save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// Every text the window shows at 12 pixels: captions, hints, list items and
// the messages of its boxes.
QStringList interfaceTexts()
{
    // An entry becomes one line of a sheet and the widest entry sets the sheet's width. The error
    // reasons go through reasonText, so the sheets show the program's current wording without a
    // second copy of it here.
    return {
        QStringLiteral("横向缩放%:  纵向缩放%:  保持纵横比  页面宽度  删除时提示"),
        QStringLiteral("最小化  窗口最大化/还原  退出程序  加密/解密"),
        QStringLiteral("Internet图象文件(*.jpg;*.gif;*.png;*.bmp)"),
        QStringLiteral("Windows图像文件(*.bmp)  所有文件  照片 2024-05.jpg"),
        QStringLiteral("确定要删除/home/user/图片/删除测试.png?"),
        QStringLiteral("无法处理文件：/home/user/图片/a.jpg"),
        QStringLiteral("已处理 2 个文件；该文件及其后选中的文件未改动。"),
        QStringLiteral("无法删除文件：/tmp/b.png  无法打开文件夹：/tmp"),
        reasonText(std::error_code(ENOENT, std::generic_category())) + QStringLiteral("  ")
            + reasonText(std::error_code(EACCES, std::generic_category())) + QStringLiteral("  ")
            + reasonText(std::error_code(EROFS, std::generic_category())) + QStringLiteral("  ")
            + reasonText(std::error_code(ENOSPC, std::generic_category())),
        reasonText(std::error_code(EISDIR, std::generic_category())) + QStringLiteral("  ")
            + reasonText(std::error_code(EFBIG, std::generic_category())) + QStringLiteral("  ")
            + reasonText(std::error_code(EIO, std::generic_category())) + QStringLiteral("  ")
            + reasonText(std::error_code(ENAMETOOLONG, std::generic_category())),
        reasonText(std::error_code(ELOOP, std::generic_category())) + QStringLiteral("  ")
            + reasonText(std::error_code(EBUSY, std::generic_category())) + QStringLiteral("  提示  预览"),
        MainWindow::kCaption,
    };
}

// One face in one rendering; the name must be unique, since a sheet with the same name would
// overwrite the earlier one.
struct Candidate {
    QString name; // file name of the sheet
    QString family;
    QFont::StyleStrategy strategy;
    QFont::HintingPreference hinting;
};

// Combines six faces with three renderings into 18 candidates, with names such as
// zenhei-no-antialias. The renderings of a face stay next to each other, which puts them on
// adjacent rows of the comparison.
QList<Candidate> candidates()
{
    const QList<QPair<QString, QString>> faces{
        {QStringLiteral("zenhei"), QStringLiteral("WenQuanYi Zen Hei")},
        {QStringLiteral("zenhei-sharp"), QStringLiteral("WenQuanYi Zen Hei Sharp")},
        {QStringLiteral("uming"), QStringLiteral("AR PL UMing CN")},
        {QStringLiteral("noto-serif"), QStringLiteral("Noto Serif CJK SC")},
        {QStringLiteral("noto-sans"), QStringLiteral("Noto Sans CJK SC")},
        {QStringLiteral("bitmap-song"), QStringLiteral("WenQuanYi Bitmap Song")},
    };
    QList<Candidate> list;
    for (const auto& [name, family] : faces) {
        list.push_back({name + QStringLiteral("-default"), family, QFont::PreferDefault, QFont::PreferDefaultHinting});
        list.push_back({name + QStringLiteral("-full-hinting"), family, QFont::PreferDefault, QFont::PreferFullHinting});
        list.push_back({name + QStringLiteral("-no-antialias"), family, QFont::NoAntialias, QFont::PreferFullHinting});
    }
    return list;
}

// Measures first and paints second, because the image needs its final size before a painter can
// work on it.
QImage textSheet(const QFont& font, const QStringList& texts)
{
    const QFontMetrics metrics(font);
    // A metrics height of 15 gives lines of 19 pixels; the floor of 12 keeps lines at 16 or more
    // for a font that reports less than its pixel size.
    const int lineHeight = std::max(metrics.height(), 12) + 4;
    int width = 0;
    for (const QString& text : texts)
        width = std::max(width, metrics.horizontalAdvance(text));
    // The extra 8 leaves a margin of 4 on each side. Twelve texts at 19 pixels a line make a sheet
    // 236 high.
    QImage sheet(width + 8, lineHeight * static_cast<int>(texts.size()) + 8, QImage::Format_RGB32);
    // A new QImage has undefined contents, so the whole sheet is filled before any text is drawn.
    sheet.fill(QColor(212, 208, 200));
    QPainter painter(&sheet);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int y = 4;
    for (const QString& text : texts) {
        painter.drawText(QRect(4, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += lineHeight;
    }
    return sheet;
}

// One line per candidate of the densest captions, side by side for comparing.
QImage comparison(const QList<QPair<QString, QFont>>& fonts)
{
    const QString sample = QStringLiteral("删除时提示 确定要删除 缩放%");
    // The labels keep one fixed font, so that only the samples differ from row to row.
    QFont nameFont(QStringLiteral("DejaVu Sans"));
    nameFont.setPixelSize(8);
    const int nameWidth = 120;
    const int lineHeight = 16;
    // With 18 candidates and the interface font there are 19 rows, which makes 300 by 308 pixels
    // before enlarging.
    QImage sheet(nameWidth + 180, lineHeight * static_cast<int>(fonts.size()) + 4, QImage::Format_RGB32);
    sheet.fill(QColor(212, 208, 200));
    QPainter painter(&sheet);
    painter.setPen(Qt::black);
    int y = 2;
    for (const auto& [name, font] : fonts) {
        painter.setFont(nameFont);
        // The label's box ends at 118, two pixels before the sample starts, and a longer name is
        // cut there rather than running into it.
        painter.drawText(QRect(2, y, nameWidth - 4, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
        painter.setFont(font);
        painter.drawText(QRect(nameWidth, y, 180, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, sample);
        y += lineHeight;
    }
    return sheet;
}

// Writes a sheet for each installed candidate and gathers the fonts on the way, so the comparison
// has to come after the loop. The result is the process exit code: 0 when all was saved, 1 at the
// first image that could not be written.
int fonts(const QString& outDir)
{
    const QStringList installed = QFontDatabase::families();
    QTextStream out(stdout);
    QList<QPair<QString, QFont>> compared;
    // A family turns up in three candidates; remembering it keeps the message to one line.
    QSet<QString> skipped;
    for (const Candidate& candidate : candidates()) {
        // Qt silently substitutes another face for a missing family, and the sheet would then show
        // a font its name does not tell.
        if (!installed.contains(candidate.family)) {
            if (!skipped.contains(candidate.family))
                out << "not installed, skipped: " << candidate.family << '\n';
            skipped.insert(candidate.family);
            continue;
        }
        QFont font(candidate.family);
        font.setPixelSize(12);
        font.setStyleStrategy(candidate.strategy);
        font.setHintingPreference(candidate.hinting);
        // QFontInfo reports the face Qt really matched, which can differ from the one requested.
        out << candidate.name << ": drawn with " << QFontInfo(font).family() << '\n';
        compared.push_back({candidate.name, font});
        if (!save(enlarged(textSheet(font, interfaceTexts())), outDir + u'/' + candidate.name + QStringLiteral(".png")))
            return 1;
    }
    // The program's own choice, with its fallbacks.
    const QFont chosen = songFont(12);
    out << "interface font: drawn with " << QFontInfo(chosen).family() << '\n';
    // Added last, so the program's own choice is the bottom row, below the candidates.
    compared.push_back({QStringLiteral("interface font"), chosen});
    if (!save(enlarged(comparison(compared), 6), outDir + QStringLiteral("/comparison.png")))
        return 1;
    return save(enlarged(textSheet(chosen, interfaceTexts())), outDir + QStringLiteral("/interface-font.png")) ? 0 : 1;
}

int window(const QString& outDir)
{
    // Declared before the form, so the form is destroyed first and the folder it lists is deleted
    // after it.
    QTemporaryDir folder;
    for (const char* name : {"删除测试.png", "风景 01.jpg", "a.png", "照片 2024-05.jpg"})
        test::writePicture(folder.filePath(QString::fromUtf8(name)), 8, 8);
    QDir(folder.path()).mkdir(QStringLiteral("子文件夹"));
    auto form = test::makeForm(folder.path());
    // Runs the event loop for half a second, so the listing and the painting can happen before the
    // grab.
    QTest::qWait(500);
    const QImage whole = form->grab().toImage();
    bool ok = save(whole, outDir + QStringLiteral("/window.png"));
    // save stands to the left of && so that it runs even when an earlier image failed; with ok
    // first, one failure would skip all later images.
    ok = save(enlarged(form->settings()->grab().toImage(), 3), outDir + QStringLiteral("/settings-panel.png")) && ok;
    ok = save(enlarged(form->titleBar()->grab().toImage(), 2), outDir + QStringLiteral("/title-bar.png")) && ok;
    ok = save(enlarged(form->browser()->grab().toImage(), 3), outDir + QStringLiteral("/file-browser.png")) && ok;

    // The delete question, grabbed while it is open.
    form->browser()->fileList()->selectionModel()->select(form->browser()->fileList()->model()->index(0, 0),
                                                          QItemSelectionModel::Select);
    // Stays null unless the timer below finds a message box, which is how the check after the
    // click tells that none opened.
    QImage question;
    // Must be armed before the click: the modal question runs its own event loop inside click(),
    // so the next statement is not reached until the box closes. The timer fires within that loop,
    // takes the picture and rejects the box, which lets click() return.
    QTimer::singleShot(300, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            question = box->grab().toImage();
            box->reject();
        }
    });
    form->settings()->deleteButton()->click();
    if (question.isNull()) {
        std::fprintf(stderr, "the delete question did not open\n");
        return 1;
    }
    ok = save(enlarged(question, 3), outDir + QStringLiteral("/delete-question.png")) && ok;
    return ok ? 0 : 1;
}

// The README's picture: a folder of pictures, one of them hidden (its row
// carries the padlock), and a picture shown in the browser page.
int readme(const QString& outDir)
{
    // The temporary folder gets a random name, so the pictures go into a subfolder whose name is
    // the same on every run.
    QTemporaryDir scratch;
    QDir(scratch.path()).mkdir(QStringLiteral("我的图片"));
    const QDir folder(scratch.filePath(QStringLiteral("我的图片")));
    QImage picture(360, 240, QImage::Format_RGB32);
    QPainter painter(&picture);
    // The gradient runs down the full 240 pixels of the picture's height, from the darker blue to
    // the lighter one.
    QLinearGradient sky(0, 0, 0, 240);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(190, 225, 250));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(QColor(250, 210, 60));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(270, 70), 34, 34);
    painter.setBrush(QColor(60, 140, 70));
    // Starts and ends at the two bottom corners, so the shape fills everything below its ridge
    // line.
    painter.drawPolygon(QPolygon({QPoint(0, 240), QPoint(0, 170), QPoint(120, 110), QPoint(230, 180), QPoint(360, 130),
                                  QPoint(360, 240)}));
    // Painting has to be finished before the image is saved.
    painter.end();
    picture.save(folder.filePath(QStringLiteral("风景 01.jpg")), "JPEG", 92);
    for (const char* name : {"照片 2024-05.jpg", "家.png", "a.png", "旅行.png"})
        test::writePicture(folder.filePath(QString::fromUtf8(name)), 40, 30, QColor(200, 120, 60));
    folder.mkdir(QStringLiteral("相册"));
    auto form = test::makeForm(folder.path());
    // The padlock button acts on the selection, so the row is selected before the click.
    test::selectRows(*form, {test::rowOf(*form->browser()->fileList(), QStringLiteral("旅行.png"))});
    form->settings()->padlockButton()->click(); // hidden: its row shows the padlock
    // Created before the click, so a signal sent while the click is still being handled is caught
    // too.
    QSignalSpy shown(form->preview()->browserView(), &BrowserView::pictureShown);
    // wait() notices only signals that arrive after it starts. The count is therefore checked
    // first; otherwise a picture already shown would cost the full 20 seconds and be reported as
    // missing.
    if (!test::clickItem(*form->browser()->fileList(), QStringLiteral("风景 01.jpg"))
        || !(shown.count() > 0 || shown.wait(20000))) {
        std::fprintf(stderr, "the picture was not shown\n");
        return 1;
    }
    // Gives the window time to repaint after the signal, before it is grabbed at its natural size.
    QTest::qWait(500);
    return save(form->grab().toImage(), outDir + QStringLiteral("/readme.png")) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before the arguments are read: Qt takes its own options, such as -platform, out of the
    // list, so these do not upset the count below.
    Application app(argc, argv);
    const QStringList args = QApplication::arguments();
    const QStringList modes{QStringLiteral("fonts"), QStringLiteral("window"), QStringLiteral("readme")};
    // The three entries are the program's name, the mode and the folder. The size is tested first,
    // which makes reading args[1] valid. Wrong usage exits with 2, a failed run with 1.
    if (args.size() != 3 || !modes.contains(args[1])) {
        std::fprintf(stderr, "usage: vexilo_screenshot fonts|window|readme OUTDIR\n");
        return 2;
    }
    // mkpath also creates missing parents and succeeds when the folder already exists, so a
    // repeated run writes over its earlier images.
    if (!QDir().mkpath(args[2])) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(args[2]));
        return 1;
    }
    if (args[1] == QStringLiteral("readme"))
        return readme(args[2]);
    // The mode was checked against the list above, so what is neither readme nor fonts must be
    // window. A new mode needs its own branch here, or it would end up in window.
    return args[1] == QStringLiteral("fonts") ? fonts(args[2]) : window(args[2]);
}
