/*
 * Helpers for tests that drive the real window: they write fixture files, open a form on a folder,
 * select rows in its list and answer message boxes. A ModalCatcher has to exist before the action
 * that opens a box, since a modal box keeps the calling test waiting while the catcher's timer
 * still fires. Each tick records the box that is up and then dismisses it, so the waiting call can
 * return. Fixtures that cannot be written, and a window that never appears, throw rather than let
 * a test run on bad ground.
 */
#include "ui_test_support.h"

#include "app/showunit.h"
#include "files/directory_list_box.h"
#include "files/file_list_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace vexilo::test {

ModalCatcher::ModalCatcher(QMessageBox::StandardButton answer)
    : answer_(answer)
{
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &ModalCatcher::poll);
    timer_.start();
}

void ModalCatcher::poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    CaughtBox caught;
    caught.title = box->windowTitle();
    caught.text = box->text();
    caught.icon = box->icon();
    caught.buttons = box->standardButtons();
    // A box without a default button leaves the record's defaultButton as CaughtBox initialises
    // it.
    if (QAbstractButton* def = box->defaultButton())
        caught.defaultButton = box->standardButton(def);
    boxes_.push_back(caught);

    if (closeInstead_) {
        box->close();
    } else if (answer_ == QMessageBox::NoButton) {
        // Escape goes through the box's own key handling, so the box decides which button that
        // means.
        QTest::keyClick(box, Qt::Key_Escape);
    } else if (QAbstractButton* button = box->button(answer_)) {
        button->click();
    } else {
        box->reject();
    }
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure too, and so does the -1 that write() returns on an error.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test fixture " + path.toStdString());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writePicture(const QString& path, int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    // The text after the last dot names the format: "x/a.PNG" is saved as "png".
    const QString suffix = path.section(QLatin1Char('.'), -1).toLower();
    if (!image.save(path, suffix.toLatin1().constData()))
        throw std::runtime_error("cannot write test picture " + path.toStdString());
}

std::unique_ptr<TForm1> makeForm(const QString& directory)
{
    auto form = std::make_unique<TForm1>();
    form->DirectoryListBox1->setDirectory(directory);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        throw std::runtime_error("main window was not shown");
    return form;
}

void selectRows(TForm1& form, const QList<int>& rows, int current)
{
    FileListBox* list = form.ListBox1;
    QItemSelectionModel* selection = list->selectionModel();
    selection->clearSelection();
    for (const int row : rows)
        selection->select(list->model()->index(row, 0), QItemSelectionModel::Select);
    // A negative current leaves the list's current row alone.
    if (current >= 0)
        list->setCurrentItem(current);
}

} // namespace vexilo::test
