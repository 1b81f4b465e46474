/*
 * Moves one long-lived window between a folder of the current test and the root. start() must come
 * first, since the other calls use form_ unchecked; then beginFolder(), open() and endFolder()
 * follow in turn for each test.
 */
#include "support/shared_window.h"

#include "ui/listing/directory_list_box.h"
#include "ui/listing/file_list_box.h"
#include "ui/preview/browser_view.h"
#include "ui/window/main_window.h"

#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace vexilo::test {

namespace {

constexpr int kAnswerTimeoutMs = 20000;

} // namespace

QVariant evaluateBeside(QWebEnginePage* page, const QString& script)
{
    // Shared with the callback, because an answer may come after the wait has given up and this
    // function has returned. On a timeout the result is an invalid QVariant.
    auto done = std::make_shared<bool>(false);
    auto value = std::make_shared<QVariant>();
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [done, value](const QVariant& result) {
        *value = result;
        *done = true;
    });
    if (!QTest::qWaitFor([&] { return *done; }, kAnswerTimeoutMs))
        qWarning("the script did not answer: %s", qPrintable(script));
    return *value;
}

bool SharedWindow::start()
{
    if (!root_.isValid())
        return false;
    form_ = makeForm(root_.path());
    return form_ != nullptr;
}

bool SharedWindow::beginFolder()
{
    folder_ = std::make_unique<QTemporaryDir>(root_.filePath(QStringLiteral("t%1-XXXXXX").arg(++folders_)));
    catcher_ = std::make_unique<ModalCatcher>();
    return folder_->isValid();
}

QString SharedWindow::endFolder()
{
    // Read before the catcher goes, as its boxes go with it.
    const QString firstBox = catcher_ && !catcher_->boxes().isEmpty() ? catcher_->boxes().front().text : QString();
    catcher_.reset();
    // The window leaves the folder before it is emptied and removed, so it does not stay on a path
    // that is gone.
    form_->browser()->folderList()->setDirectory(native(root_.path()));
    if (folder_)
        removeContents(folder_->path());
    folder_.reset();
    return firstBox;
}

void SharedWindow::open(const QString& mask)
{
    form_->browser()->folderList()->setDirectory(native(folder_->path()));
    form_->browser()->fileList()->setMask(mask);
}

QWebEnginePage* SharedWindow::page() const
{
    auto* view = qobject_cast<QWebEngineView*>(form_->preview()->browserView()->view());
    return view ? view->page() : nullptr;
}

} // namespace vexilo::test
