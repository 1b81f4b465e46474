#pragma once

#include "support/child_process.h"

#include <QDialogButtonBox>
#include <QImage>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace vexilo {
class FileListBox;
class MainWindow;
}

namespace vexilo::test {

// What a modal message box showed before the catcher answered it.
struct CaughtBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QStringList buttonTexts; // as shown, in the order of `buttons`
};

// Answers every modal message box that opens while it lives, recording what
// it showed. `answer` picks the button to press; NoButton closes the box with
// Esc instead.
class ModalCatcher : public QObject {
public:
    explicit ModalCatcher(QMessageBox::StandardButton answer = QMessageBox::Ok);

    const QList<CaughtBox>& boxes() const { return boxes_; }
    void setAnswer(QMessageBox::StandardButton answer) { answer_ = answer; }
    // Closes boxes through the window's close request instead of a button.
    void setCloseInstead(bool on) { closeInstead_ = on; }

private:
    void poll();

    QTimer timer_;
    QMessageBox::StandardButton answer_;
    bool closeInstead_ = false;
    QList<CaughtBox> boxes_;
};

// Writes a file of the given bytes, replacing what was there; reads one
// back (empty when there is none). The same helpers as file_bytes.h, for
// Qt's types.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// The same for a path given as native bytes (names that are not UTF-8).
void writeFileAt(const QByteArray& nativePath, const QByteArray& bytes);
QByteArray readFileAt(const QByteArray& nativePath);
bool existsAt(const QByteArray& nativePath);
// The bytes with the first 64 swapped in pairs, by the tests' own reference
// swap (picture_bytes.h).
QByteArray swappedHeader(const QByteArray& bytes);
// Empties a folder by the names' bytes: QTemporaryDir cannot remove names
// that are not UTF-8 on its own.
void removeContents(const QString& folder);

// A solid picture of the given size saved in the format the extension names.
void writePicture(const QString& path, int width, int height, QColor colour = Qt::red);
// The same for a path given as native bytes; `format` as for QImage::save.
void writePictureAt(const QByteArray& nativePath, const char* format, int width, int height,
                    QColor colour = Qt::red);

// Colours that change from pixel to pixel (the same each run), as a photo's
// fine detail does: any pixel decoded otherwise than another decode of the
// same file shows up.
QImage noisePicture(int width, int height);

// The native bytes of a path the tests wrote as text (UTF-8).
QByteArray native(const QString& path);

// A main window whose folder is `directory`, shown offscreen at its stored size.
std::unique_ptr<MainWindow> makeForm(const QString& directory);

// Waits (five seconds at most) until the preview no longer waits for a
// bitmap being decoded; true once it shows the one asked for last.
[[nodiscard]] bool bitmapSettles(const MainWindow& form);

// Selects exactly these rows of the form's file list (current item unchanged
// unless `current` is given).
void selectRows(MainWindow& form, const QList<int>& rows, int current = -1);

// The row of the list that shows `name`, or -1.
int rowOf(const FileListBox& list, const QString& name);
// The row whose name has exactly these bytes, or -1.
int rowOfNative(const FileListBox& list, const QByteArray& name);

// Where a GIF's frames stand on a canvas larger than they are, and the
// canvas's background colour (which the frames need not use). An empty size:
// the frames' own, with the first colour as the background.
struct GifCanvas {
    QSize size;
    QPoint offset;
    QRgb background = 0;
};

// Qt writes no GIF: a GIF of these frames (at most eight colours in all, the
// same size), each shown `delayMs` in a loop when there are several. No
// colour is declared transparent.
QByteArray gifOf(const QList<QImage>& frames, int delayMs = 0, const GifCanvas& canvas = {});

// The address of the picture a picture page's text shows (its img's src,
// unescaped); empty when there is none.
QUrl pictureAddressIn(const QString& pageText);
// Clicks the named item as a user would; true when it became current.
[[nodiscard]] bool clickItem(FileListBox& list, const QString& name);
[[nodiscard]] bool clickRow(FileListBox& list, int row);

// The outcome of running one test function of this binary as another user.
// Whether a test may start another program through QProcess: under
// ThreadSanitizer it may not, as clang 14's run-time stops on a failed check
// when QProcess clones a process that has threads. The runs as another user
// test no threaded part; the other builds run them.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VEXILO_UNDER_TSAN
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(VEXILO_UNDER_TSAN)
inline constexpr bool kStartsOtherPrograms = false;
#else
inline constexpr bool kStartsOtherPrograms = true;
#endif
inline constexpr const char* kNoOtherProgramsUnderTsan
    = "QProcess cannot start a program under ThreadSanitizer (clang 14); the other builds run this";

struct ChildRun {
    bool passed = false;
    QString output;
};
// Runs `testFunction` of the current test binary again as the unprivileged
// user, with `environment` added; root would pass every permission check.
ChildRun runThisTestAsNobody(const char* testFunction, const QMap<QString, QString>& environment);

} // namespace vexilo::test
