/*
 * Drives the main window from tests and makes the files they need. ModalCatcher answers message
 * boxes from a timer while the code under test waits in them; the file helpers turn Qt names and
 * bytes into the plain types and pass them on. The picture makers encode through Qt, except
 * gifOf(), which writes its bytes itself. The window helpers select and click rows by index,
 * looked up from a name first. Off Windows, a test can also be run again in a child process as an
 * unprivileged user.
 */
#include "support/ui_support.h"

#include "support/file_bytes.h"
#include "support/picture_bytes.h"

#include "core/listing/native_path.h"
#include "ui/window/main_window.h"
#include "ui/listing/directory_list_box.h"
#include "ui/listing/file_list_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QItemSelectionModel>
#include <QProcess>
#include <QRandomGenerator>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace vexilo::test {

// A modal box runs an event loop of its own, in which this timer still fires, so a box can be
// answered while the test is stuck inside the call that opened it.
ModalCatcher::ModalCatcher(QMessageBox::StandardButton answer)
    : answer_(answer)
{
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &ModalCatcher::poll);
    timer_.start();
}

void ModalCatcher::poll()
{
    // Modal windows that are not message boxes are left open, and a box not yet visible is taken
    // at a later tick.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    CaughtBox caught;
    caught.title = box->windowTitle();
    caught.text = box->text();
    caught.icon = box->icon();
    caught.buttons = box->standardButtons();
    if (QAbstractButton* def = box->defaultButton())
        caught.defaultButton = box->standardButton(def);
    // Standard buttons are single bits, so doubling the flag visits each possible one in turn, and
    // the texts come in flag order, not in the order shown.
    for (int flag = QMessageBox::FirstButton; flag <= QMessageBox::LastButton; flag <<= 1) {
        if (QAbstractButton* button = box->button(static_cast<QMessageBox::StandardButton>(flag)))
            caught.buttonTexts.push_back(button->text().remove(u'&'));
    }
    // Recorded before the box is answered, because answering lets the waiting code go on, and the
    // box may be gone soon after.
    boxes_.push_back(caught);

    if (closeInstead_) {
        box->close();
    } else if (answer_ == QMessageBox::NoButton) {
        QTest::keyClick(box, Qt::Key_Escape);
    } else if (QAbstractButton* button = box->button(answer_)) {
        button->click();
    } else {
        // The wanted button is not on this box; it is rejected all the same, or the test would
        // hang in it.
        box->reject();
    }
}

// The Qt-typed helpers are the plain ones (file_bytes.h) under other types.
namespace {

std::filesystem::path pathOf(const QByteArray& nativePath)
{
    return toFsPath(nativePath);
}

} // namespace

void writeFile(const QString& path, const QByteArray& bytes)
{
    writeFileAt(native(path), bytes);
}

QByteArray readFile(const QString& path)
{
    return readFileAt(native(path));
}

void writeFileAt(const QByteArray& nativePath, const QByteArray& bytes)
{
    writeFile(pathOf(nativePath), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QByteArray readFileAt(const QByteArray& nativePath)
{
    // A missing file reads as empty bytes, like an empty one; a test that must tell them apart
    // asks existsAt().
    if (!existsAt(nativePath))
        return {};
    const std::string bytes = readFile(pathOf(nativePath));
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QByteArray swappedHeader(const QByteArray& bytes)
{
    // The ByteVector picks the plain swappedHeader(); passing the QByteArray on would call this
    // function again.
    const ByteVector swapped = swappedHeader(ByteVector(bytes.begin(), bytes.end()));
    return QByteArray(reinterpret_cast<const char*>(swapped.data()), static_cast<qsizetype>(swapped.size()));
}

bool existsAt(const QByteArray& nativePath)
{
    std::error_code error;
    // With an error code nothing is thrown for a path that cannot be looked at: it counts as
    // missing. Links are followed, so a dangling one counts as missing too.
    return std::filesystem::exists(pathOf(nativePath), error);
}

void removeContents(const QString& folder)
{
    std::error_code ec;
    // A folder that cannot be opened gives no entries, and an entry that cannot be removed is
    // passed over without a word. The folder itself stays.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(native(folder).toStdString()), ec))
        std::filesystem::remove_all(entry.path(), ec);
}

void writePictureAt(const QByteArray& nativePath, const char* format, int width, int height, QColor colour)
{
    // Encoded in memory and written by the name's bytes, so the name need not be valid text and
    // its suffix need not agree with the format.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        throw std::runtime_error("cannot encode test picture " + nativePath.toStdString());
    writeFileAt(nativePath, bytes);
}

void writePicture(const QString& path, int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    // The format follows the suffix: "a.JPG" is saved as "jpg". Without a dot the whole path is
    // taken as the format, so the save fails and this throws.
    const QString suffix = path.section(QLatin1Char('.'), -1).toLower();
    if (!image.save(path, suffix.toLatin1().constData()))
        throw std::runtime_error("cannot write test picture " + path.toStdString());
}

QImage noisePicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    // The fixed seed gives the same pixels on each run for the same size, and noise hardly
    // compresses, so the encoded file stays large.
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = random.generate() | 0xff000000u;
    }
    return picture;
}

QByteArray native(const QString& path)
{
#ifdef _WIN32
    // The program's form of a Windows name; for valid text, its UTF-8.
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

std::unique_ptr<MainWindow> makeForm(const QString& directory)
{
    auto form = std::make_unique<MainWindow>();
    form->browser()->folderList()->setDirectory(native(directory));
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        throw std::runtime_error("main window was not shown");
    return form;
}

void selectRows(MainWindow& form, const QList<int>& rows, int current)
{
    FileListBox* list = form.browser()->fileList();
    QItemSelectionModel* selection = list->selectionModel();
    // Rows are added to an emptied selection one by one, so they need not be neighbours. The
    // current row is set last, and a negative `current` leaves it alone.
    selection->clearSelection();
    for (const int row : rows)
        selection->select(list->model()->index(row, 0), QItemSelectionModel::Select);
    if (current >= 0)
        list->setCurrentItem(current);
}

int rowOf(const FileListBox& list, const QString& name)
{
    for (int i = 0; i < list.count(); ++i) {
        if (list.item(i) == name)
            return i;
    }
    return -1;
}

int rowOfNative(const FileListBox& list, const QByteArray& name)
{
    for (int i = 0; i < list.count(); ++i) {
        if (list.nativeItem(i) == name)
            return i;
    }
    return -1;
}

// A palette of at most eight colours, and LZW codes that stay four bits wide
// because the code table is cleared before it would grow.
QByteArray gifOf(const QList<QImage>& frames, int delayMs, const GifCanvas& canvas)
{
    QList<QRgb> palette;
    // The background must be the first entry, as the header names index 0 for it. Without a canvas
    // size the first pixel of the first frame takes that place.
    if (!canvas.size.isEmpty())
        palette.push_back(canvas.background | 0xff000000);
    QList<QByteArray> indexed;
    for (const QImage& frame : frames) {
        QByteArray indexes;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                // Made opaque, so colours that differ in alpha alone share one entry.
                const QRgb colour = frame.pixel(x, y) | 0xff000000;
                if (!palette.contains(colour))
                    palette.push_back(colour);
                indexes.push_back(static_cast<char>(palette.indexOf(colour)));
            }
        indexed.push_back(indexes);
    }
    if (palette.size() > 8)
        throw std::runtime_error("a test GIF holds at most eight colours");
    // The header promises exactly eight entries, so a shorter palette is filled up with zeros
    // (black).
    palette.resize(8);

    QByteArray gif("GIF89a");
    // GIF stores numbers low byte first: 300 is 0x012c and goes out as 2c 01.
    const auto word = [&gif](int value) { gif.push_back(char(value & 0xff)), gif.push_back(char(value >> 8)); };
    // There must be at least one frame, and the frames must share one size: the first one's is
    // written for each of them.
    const QSize size = frames.front().size();
    const QSize canvasSize = canvas.size.isEmpty() ? size : canvas.size;
    word(canvasSize.width());
    word(canvasSize.height());
    // A global palette of 8 colours whose first is the background.
    gif.append("\xf2\x00\x00", 3);
    for (const QRgb colour : palette)
        gif.push_back(char(qRed(colour))), gif.push_back(char(qGreen(colour))), gif.push_back(char(qBlue(colour)));
    if (frames.size() > 1) {
        // Loop for ever.
        gif.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    }
    for (const QByteArray& indexes : indexed) {
        if (frames.size() > 1) {
            gif.append("\x21\xf9\x04\x00", 4);
            // GIF counts delays in hundredths of a second, so 125 ms becomes 12 and the rest is
            // lost.
            word(delayMs / 10);
            gif.append("\x00\x00", 2);
        }
        gif.push_back(',');
        word(canvas.offset.x()), word(canvas.offset.y()), word(size.width()), word(size.height());
        gif.push_back('\0');
        gif.push_back('\3'); // smallest code size: clear is 8, end is 9
        QByteArray codes;
        quint32 bits = 0;
        int held = 0;
        const auto put = [&](int code) {
            // Codes fill each byte from its low bits up: 8, 1, 2 and 3 give the bytes 0x18 and
            // 0x32.
            bits |= quint32(code) << held;
            for (held += 4; held >= 8; held -= 8, bits >>= 8)
                codes.push_back(char(bits & 0xff));
        };
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            // After a clear the first free code is 10, and a decoder adds one for each pixel code
            // but the first. Five pixels fill 10 to 13, short of 16, where codes would become five
            // bits wide.
            if (i % 5 == 0)
                put(8);
            put(indexes[i]);
        }
        put(9);
        // An odd number of codes leaves four bits, sent in a last byte whose high half is zero.
        if (held > 0)
            codes.push_back(char(bits & 0xff));
        // A data block has one byte for its length, so it holds at most 255: 600 bytes go out as
        // 255, 255 and 90. The zero length after the loop ends the frame's data.
        for (qsizetype at = 0; at < codes.size(); at += 255) {
            const QByteArray block = codes.mid(at, 255);
            gif.push_back(char(block.size()));
            gif.append(block);
        }
        gif.push_back('\0');
    }
    gif.push_back(';');
    return gif;
}

QUrl pictureAddressIn(const QString& pageText)
{
    // Takes the first src in double quotes; without one the address is empty.
    const QRegularExpressionMatch source = QRegularExpression(QStringLiteral("src=\"([^\"]*)\"")).match(pageText);
    if (!source.hasMatch())
        return {};
    QString address = source.captured(1);
    // The ampersand comes last: "&amp;lt;" must become "&lt;", and decoding it first would turn
    // that into "<".
    for (const auto& [escaped, plain] : {std::pair{u"&lt;", u"<"}, {u"&gt;", u">"}, {u"&quot;", u"\""},
                                         {u"&#39;", u"'"}, {u"&amp;", u"&"}})
        address.replace(QString::fromUtf16(escaped), QString::fromUtf16(plain));
    return QUrl(address, QUrl::StrictMode);
}

bool bitmapSettles(const MainWindow& form)
{
    // Events are handled during the wait, so the session can finish its work; false after five
    // seconds.
    return QTest::qWaitFor([&] { return !form.previewSession()->waitsForBitmap(); }, 5000);
}

bool clickItem(FileListBox& list, const QString& name)
{
    const int at = rowOf(list, name);
    if (at < 0) {
        qWarning("%s is not listed", qPrintable(name));
        return false;
    }
    return clickRow(list, at);
}

bool clickRow(FileListBox& list, int at)
{
    if (at < 0 || at >= list.count())
        return false;
    const QModelIndex index = list.model()->index(at, 0);
    // A row outside the viewport has its centre outside too, and a click there would miss it.
    list.scrollTo(index);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(index).center());
    // Judged by the current row after the click, so a click that did not land gives false.
    return list.currentItem() == at;
}

#ifndef _WIN32
namespace {

// A copy of this test binary that the unprivileged user can run: the build
// tree may lie in a private folder (a clone made with mktemp -d, a home of
// mode 0700). The project's libraries are linked in statically; the browser
// engine's module, which pages load, is copied beside it.
QString reachableCopyOfThisBinary(const QTemporaryDir& scratch)
{
    // The module and the binary go into the same folder. A failed copy becomes an empty name,
    // which the caller reports as a run that did not pass.
    try {
        const std::filesystem::path folder(native(scratch.path()).toStdString());
        reachableCopy(VEXILO_ENGINE_MODULE, folder);
        const auto copy = reachableCopy(native(QCoreApplication::applicationFilePath()).toStdString(), folder);
        return QFile::decodeName(QByteArray::fromStdString(copy.string()));
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

ChildRun runThisTestAsNobody(const char* testFunction, const QMap<QString, QString>& environment)
{
    ChildRun run;
    // Declared before the child, so it is destroyed after it, and the copied binary stays in place
    // while the child may still run.
    const QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/vexilo-as-nobody-XXXXXX"));
    const QString binary = scratch.isValid() ? reachableCopyOfThisBinary(scratch) : QString();
    if (binary.isEmpty()) {
        run.output = QStringLiteral("could not copy the test binary where the other user can run it");
        return run;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), scratch.path()); // the engine's module
    // The caller's variables go in last, so they win over the inherited ones and the library path
    // above.
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
    QProcess child;
    child.setProcessEnvironment(env);
    // Ours may be inside the private build tree, where the other user cannot
    // go; the browser engine's processes would wait there for ever.
    child.setWorkingDirectory(scratch.path());
    child.setProcessChannelMode(QProcess::MergedChannels);
    // setpriv needs the right to change users. Clearing the groups matters, because the inherited
    // ones could still open files closed to the other user. It then becomes the test binary, so
    // the exit code read below is the test's own.
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                 QStringLiteral("--clear-groups"), binary, QString::fromLatin1(testFunction)});
    if (!child.waitForStarted() || !child.waitForFinished(120000)) {
        run.output = QStringLiteral("the unprivileged run did not start or end");
        return run;
    }
    run.output = QString::fromLocal8Bit(child.readAll());
    // It must really have run the function, as the other user, and passed it.
    run.passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
        && run.output.contains(QStringLiteral("PASS   : ")) && run.output.contains(QString::fromLatin1(testFunction));
    return run;
}

#endif

} // namespace vexilo::test
