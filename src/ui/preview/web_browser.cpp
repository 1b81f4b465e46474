#include "ui/preview/web_browser.h"

#include "ui/preview/web_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTimer>

#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>

#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <optional>
#include <unistd.h>

#ifndef VEXILO_ENGINE_DIR_FROM_PROGRAM
#error "VEXILO_ENGINE_DIR_FROM_PROGRAM must be defined by the build"
#endif

namespace vexilo {

namespace {

const QUrl kBlank(QStringLiteral("about:blank"));

// How often an early frame is held against the page under it, and how long
// after the page's last load it gives way even when they still differ (a
// GIF moving on, colours the engine manages otherwise): by then the page
// has drawn whatever it will.
constexpr int kEarlyCheckMs = 30;
constexpr int kEarlyAfterLoadMs = 1000;

QtMessageHandler previousHandler = nullptr;

void dropLateLoadWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

bool sandboxIsOff()
{
    return qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")
        || qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"));
}

// Chromium refuses to start its sandbox as root and ends the whole program
// instead. Previewed files run no script and reach nothing, so the engine
// runs without its sandbox then, and says so once.
void allowRootWithoutSandbox()
{
    if (::geteuid() != 0 || sandboxIsOff())
        return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    std::fputs("vexilo: running as root, so the browser engine runs without its sandbox; "
               "previewed files still run no script and reach nothing\n",
               stderr);
}

// The engine's zygotes exist to start sandboxed helper processes; the engine
// waits for each to start up, on the window's thread, before it shows a
// first page. Without the sandbox they serve nothing, and the one helper a
// page needs is started directly, without holding up the window.
void startHelpersWithoutZygote()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!sandboxIsOff() || flags.contains("zygote"))
        return;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.isEmpty() ? QByteArray("--no-zygote") : flags + " --no-zygote");
}

bool anyHolds(const QStringList& folders, const QString& name)
{
    return std::any_of(folders.begin(), folders.end(),
                       [&](const QString& folder) { return QFileInfo::exists(folder + u'/' + name); });
}

// The engine ends the program (qFatal) when its helper program or its
// resources are missing, so they are looked for first, where it looks.
std::optional<QString> missingEnginePart()
{
    const QString resourcesFromEnv = qEnvironmentVariable("QTWEBENGINE_RESOURCES_PATH");
    const QString data = QLibraryInfo::path(QLibraryInfo::DataPath);
    const QStringList resourceFolders = !resourcesFromEnv.isEmpty()
        ? QStringList{resourcesFromEnv}
        : QStringList{data + QStringLiteral("/resources"), data, QCoreApplication::applicationDirPath()};
    if (!anyHolds(resourceFolders, QStringLiteral("qtwebengine_resources.pak")))
        return QStringLiteral("找不到浏览器组件的资源文件 qtwebengine_resources.pak");

    const QString helperFromEnv = qEnvironmentVariable("QTWEBENGINE_PROCESS_PATH");
    const QStringList helperFolders{QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath),
                                    QCoreApplication::applicationDirPath()};
    if (!(QFileInfo::exists(helperFromEnv) || anyHolds(helperFolders, QStringLiteral("QtWebEngineProcess"))))
        return QStringLiteral("找不到浏览器组件的辅助程序 QtWebEngineProcess");
    return std::nullopt;
}

// The module beside an installed program (relative to the program's own
// folder, so a moved install still finds its own), else by its bare name,
// which the build tree's programs find through their run path. Null, with
// the reason in Chinese, when the engine cannot be started.
CreateWebEngine loadEngineModule(QString& whyNot)
{
    static CreateWebEngine create = nullptr;
    if (create)
        return create;
    if (const std::optional<QString> missing = missingEnginePart()) {
        whyNot = *missing;
        return nullptr;
    }
    allowRootWithoutSandbox();
    startHelpersWithoutZygote();
    // As it loads, the engine warns that it was not arranged for before the
    // application started (a shared GL context); the module makes that
    // arrangement itself (web_engine_module.cpp), so the warning is dropped.
    previousHandler = qInstallMessageHandler(dropLateLoadWarning);
    const auto restore = qScopeGuard([] { qInstallMessageHandler(previousHandler); });
    const QByteArray installed
        = QFile::encodeName(QDir(QCoreApplication::applicationDirPath())
                                .filePath(QStringLiteral(VEXILO_ENGINE_DIR_FROM_PROGRAM "/")
                                          + QString::fromLatin1(kWebEngineModuleName)));
    void* module = ::dlopen(installed.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        module = ::dlopen(kWebEngineModuleName, RTLD_NOW | RTLD_LOCAL);
    if (module)
        create = reinterpret_cast<CreateWebEngine>(::dlsym(module, kCreateWebEngineSymbol));
    if (!create) {
        const char* reason = ::dlerror(); // names the file and says why
        whyNot = QStringLiteral("无法载入浏览器组件：")
            + (reason ? QString::fromLocal8Bit(reason) : QString::fromLatin1(kWebEngineModuleName));
    }
    return create;
}

} // namespace

WebBrowser::WebBrowser(QWidget* parent)
    : QWidget(parent)
{
    // The blank page, without the engine.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);

    early_ = new EarlyPage(this);
    earlyCheck_ = new QTimer(this);
    earlyCheck_->setInterval(kEarlyCheckMs);
    connect(earlyCheck_, &QTimer::timeout, this, &WebBrowser::handOverWhenDrawn);
    connect(this, &WebBrowser::loadFinished, this, &WebBrowser::pageLoadEnded);
}

WebEngine* WebBrowser::engine()
{
    if (engine_ || failure_)
        return engine_;
    QString whyNot;
    const CreateWebEngine makeEngine = loadEngineModule(whyNot);
    if (!makeEngine) {
        showFailure(whyNot);
        return nullptr;
    }
    engine_ = makeEngine(this);
    QWidget* view = engine_->widget();
    view->setGeometry(rect());
    connect(view, SIGNAL(loadFinished(bool)), this, SIGNAL(loadFinished(bool)));
    const bool hadFocus = hasFocus();
    // The view is the tab stop from now on; this widget only passes focus on.
    setFocusProxy(view);
    setFocusPolicy(Qt::NoFocus);
    view->show();
    early_->raise();
    if (hadFocus)
        view->setFocus(Qt::OtherFocusReason);
    emit engineCreated();
    return engine_;
}

void WebBrowser::showFailure(const QString& reason)
{
    failure_ = new QLabel(QStringLiteral("无法显示网页预览。\n%1。\n位图预览、加密/解密、删除和文件夹仍可照常使用。").arg(reason),
                          this);
    failure_->setAlignment(Qt::AlignCenter);
    failure_->setWordWrap(true);
    failure_->setMargin(12);
    failure_->setGeometry(rect());
    failure_->show();
}

void WebBrowser::navigate(const QUrl& url)
{
    dropEarly();
    if (!engine_ && url == kBlank)
        return; // already showing it
    if (WebEngine* shown = engine())
        shown->showFile(url);
}

void WebBrowser::loadDocumentText(const QString& html, const QUrl& baseUrl, const QUrl& picture,
                                  const EarlyPicture& early)
{
    // Where the engine cannot start, its explanation stays in sight.
    if (early.picture.isNull() || failure_)
        dropEarly();
    else
        showEarly(early);
    WebEngine* shown = engine();
    if (!shown) {
        dropEarly();
        return;
    }
    shown->showOwnPage(html, baseUrl, picture);
}

void WebBrowser::startEngine()
{
    if (engine_ || failure_)
        return;
    if (WebEngine* shown = engine())
        shown->showOwnPage(QString(), kBlank, {});
}

bool WebBrowser::showsEarlyFrame() const
{
    return !early_->isHidden();
}

// Painted before anything else happens: starting the engine, the first time,
// holds the window's thread for a while.
void WebBrowser::showEarly(const EarlyPicture& picture)
{
    // Only a page loaded after this one can be the page that looks the same.
    earlyCheck_->stop();
    early_->setPicture(picture);
    early_->setGeometry(rect());
    early_->raise();
    early_->show();
    early_->repaint();
    earlyEnds_ = QDeadlineTimer(QDeadlineTimer::Forever);
}

void WebBrowser::dropEarly()
{
    earlyCheck_->stop();
    if (!early_->isHidden())
        early_->hide();
}

void WebBrowser::pageLoadEnded()
{
    if (early_->isHidden())
        return;
    earlyEnds_.setRemainingTime(kEarlyAfterLoadMs);
    earlyCheck_->start();
    handOverWhenDrawn();
}

void WebBrowser::handOverWhenDrawn()
{
    if (earlyEnds_.hasExpired() || early_->looksLike(view()->grab().toImage()))
        dropEarly();
}

QUrl WebBrowser::servePicture(const QByteArray& bytes)
{
    WebEngine* shown = engine();
    return shown ? shown->servePicture(bytes) : QUrl();
}

QString WebBrowser::failure() const
{
    return failure_ ? failure_->text() : QString();
}

QWidget* WebBrowser::view() const
{
    return engine_ ? engine_->widget() : nullptr;
}

QUrl WebBrowser::url() const
{
    return engine_ ? engine_->url() : kBlank;
}

void WebBrowser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The page lays itself out again for the new size.
    dropEarly();
    if (engine_)
        engine_->widget()->setGeometry(rect());
    if (failure_)
        failure_->setGeometry(rect());
}

} // namespace vexilo
