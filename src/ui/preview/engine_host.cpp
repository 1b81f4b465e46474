#include "ui/preview/engine_host.h"

#include "core/calls/file_system_worker.h"
#include "core/listing/url_path.h"
#include "core/preview/preview_kind.h"
#include "ui/preview/web_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cstdio>
#include <optional>
#ifndef _WIN32
#include <dlfcn.h>
#include <unistd.h>

#ifndef VEXILO_ENGINE_DIR_FROM_PROGRAM
#error "VEXILO_ENGINE_DIR_FROM_PROGRAM must be defined by the build"
#endif
#endif

namespace vexilo {

namespace {

const QUrl kBlank(QStringLiteral("about:blank"));

// What is missing of the engine's parts, in Chinese; none when all are there.
using EngineLook = std::optional<QString>;

#ifdef _WIN32
EngineLook missingEnginePart()
{
    return std::nullopt;
}

// The Windows build carries no browser engine yet: the preview's session
// asks for none there, and says itself what it does not show.
CreateWebEngine loadEngineModule(const EngineLook&, QString& whyNot)
{
    whyNot = whyUnshownWithoutEngine();
    return nullptr;
}
#else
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
// resources are missing, so they are looked for first, where it looks: the
// engine's first look at the disk, made off the window's thread.
EngineLook missingEnginePart()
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
CreateWebEngine loadEngineModule(const EngineLook& missing, QString& whyNot)
{
    static CreateWebEngine create = nullptr;
    if (create)
        return create;
    if (missing) {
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
#endif

} // namespace

EngineHost::EngineHost(QWidget* parent)
    : QWidget(parent)
{
    // White, as the blank page, where no engine shows yet.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    engineLook_ = new FileSystemWorker(this);
    qRegisterMetaType<Document>();
}

EngineHost::~EngineHost() = default;

bool EngineHost::lookedForEngine()
{
    if (engineLooked_ || engine_ || failure_)
        return true;
    if (lookingForEngine_)
        return false;
    const std::optional<EngineLook> missing = engineLook_->ask<EngineLook>(
        [] { return missingEnginePart(); },
        [this](const EngineLook& late) {
            lookingForEngine_ = false;
            engineLooked_ = true;
            missingPart_ = late;
            if (const std::function<void()> start = std::exchange(documentWaiting_, {}))
                start();
        });
    lookingForEngine_ = !missing;
    if (missing) {
        engineLooked_ = true;
        missingPart_ = *missing;
    }
    return engineLooked_;
}

EngineHost::Document EngineHost::showInEngine(const QUrl& expected, const std::function<void(WebEngine*)>& show)
{
    documentWaiting_ = {};
    if (lookedForEngine())
        return startDocument(expected, show);
    // The latest document, once the engine's parts are found.
    documentWaiting_ = [this, expected, show] { emit documentStarted(startDocument(expected, show)); };
    return Document::Waiting;
}

EngineHost::Document EngineHost::startDocument(const QUrl& expected, const std::function<void(WebEngine*)>& show)
{
    WebEngine* shown = engine();
    if (!shown) {
        failure_->show();
        failure_->raise();
        return Document::Failed;
    }
    awaiting_ = true;
    expected_ = expected;
    shown->widget()->show();
    show(shown);
    return Document::Loading;
}

WebEngine* EngineHost::engine()
{
    if (engine_ || failure_)
        return engine_;
    QString whyNot;
    const CreateWebEngine makeEngine = loadEngineModule(missingPart_, whyNot);
    if (!makeEngine) {
        showFailure(whyNot);
        return nullptr;
    }
    engine_ = makeEngine(this);
    QWidget* view = engine_->widget();
    view->setGeometry(rect());
    connect(view, SIGNAL(loadFinished(bool)), this, SLOT(engineLoadFinished(bool)));
    if (!heldAddress_.isEmpty())
        engine_->holdPicture(heldAddress_, heldBytes_);
    view->show();
    emit engineCreated();
    return engine_;
}

void EngineHost::showFailure(const QString& reason)
{
    failure_ = new QLabel(QStringLiteral("无法显示网页预览。\n%1。\n位图预览、加密/解密、删除和文件夹仍可照常使用。").arg(reason),
                          this);
    failure_->setAlignment(Qt::AlignCenter);
    failure_->setWordWrap(true);
    failure_->setMargin(12);
    failure_->setAutoFillBackground(true);
    failure_->setGeometry(rect());
}

void EngineHost::engineLoadFinished(bool ok)
{
    // Only the document asked for last may come out from under what covers
    // it, not a late load of the one before; one that failed stays covered.
    if (awaiting_ && ok && engine_->showsPageAskedFor() && (expected_.isEmpty() || sameUrlPath(url(), expected_))) {
        awaiting_ = false;
        emit documentShown();
    }
    emit loadFinished(ok);
}

EngineHost::Document EngineHost::showFile(const QUrl& url)
{
    hold({}, {});
    return showInEngine(url, [url](WebEngine* shown) { shown->showFile(url); });
}

EngineHost::Document EngineHost::showOwnPage(const QString& html, const QUrl& baseUrl, const QUrl& picture,
                                             const QByteArray& held)
{
    hold(held.isEmpty() ? QUrl() : picture, held);
    return showInEngine({}, [html, baseUrl, picture](WebEngine* shown) { shown->showOwnPage(html, baseUrl, picture); });
}

void EngineHost::dropWaiting()
{
    documentWaiting_ = {};
    hold({}, {});
}

void EngineHost::leaveDocuments()
{
    dropWaiting();
    awaiting_ = false;
    if (failure_)
        failure_->hide();
    if (engine_)
        engine_->widget()->hide();
}

// The engine keeps a picture held in memory (a peek's) only while its page
// is the document asked for.
void EngineHost::hold(const QUrl& address, const QByteArray& bytes)
{
    if (address == heldAddress_ && bytes == heldBytes_)
        return;
    heldAddress_ = address;
    heldBytes_ = bytes;
    if (engine_)
        engine_->holdPicture(heldAddress_, heldBytes_);
}

QString EngineHost::failure() const
{
    return failure_ ? failure_->text() : QString();
}

QWidget* EngineHost::view() const
{
    return engine_ ? engine_->widget() : nullptr;
}

QUrl EngineHost::url() const
{
    return engine_ ? engine_->url() : kBlank;
}

void EngineHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (engine_)
        engine_->widget()->setGeometry(rect());
    if (failure_)
        failure_->setGeometry(rect());
}

} // namespace vexilo
