#pragma once

#include "support/ui_support.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

class QWebEnginePage;

namespace vexilo {
class MainWindow;
}

namespace vexilo::test {

// Runs a script beside the shown page, in a world of the program's own that
// runs even where the page's own scripts are off, and waits for its answer.
QVariant evaluateBeside(QWebEnginePage* page, const QString& script);

// One window for all functions of a test binary (each new browser starts a
// renderer of its own, which costs seconds), pointed at a fresh folder for
// each function; every message box that opens meanwhile is caught.
class SharedWindow {
public:
    // For initTestCase: false when no window could be made.
    [[nodiscard]] bool start();
    // For init: a fresh folder; false when it could not be made.
    [[nodiscard]] bool beginFolder();
    // For cleanup: the folder emptied, the window back at the root. The
    // text of the first box caught meanwhile, or an empty text.
    QString endFolder();
    void stop() { form_.reset(); }

    MainWindow& form() const { return *form_; }
    QString path(const QString& name) const { return folder_->filePath(name); }
    QString rootPath(const QString& name) const { return root_.filePath(name); }
    int folderNumber() const { return folders_; }
    // Lists the folder with this mask.
    void open(const QString& mask = QStringLiteral("*.*"));
    // The browser's page, or null before the engine is made.
    QWebEnginePage* page() const;

private:
    QTemporaryDir root_;
    int folders_ = 0;
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<MainWindow> form_;
    std::unique_ptr<ModalCatcher> catcher_;
};

} // namespace vexilo::test
