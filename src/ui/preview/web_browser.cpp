#include "ui/preview/web_browser.h"

#include "core/calls/file_system_worker.h"
#include "core/listing/url_path.h"
#include "ui/preview/picture_page.h"
#include "ui/preview/web_engine.h"

#include <QApplication>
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

// The Windows build carries no browser engine yet: files other than
// bitmaps and pictures get the page that says so.
CreateWebEngine loadEngineModule(const EngineLook&, QString& whyNot)
{
    whyNot = QStringLiteral("Windows 版暂不含浏览器组件：这里只显示位图和 GIF、JPEG、PNG 图片");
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

WebBrowser::WebBrowser(QWidget* parent)
    : QWidget(parent)
{
    // The blank page, without the engine.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);

    page_ = new PicturePage(this);
    page_->hide();
    engineLook_ = new FileSystemWorker(this);
    loader_ = new PagePictureLoader(this);
    connect(loader_, &PagePictureLoader::decoded, this, &WebBrowser::showDecoded);
}

WebBrowser::~WebBrowser() = default;

bool WebBrowser::lookedForEngine()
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
            if (const std::function<void()> show = std::exchange(documentWaiting_, {}))
                show();
        });
    lookingForEngine_ = !missing;
    if (missing) {
        engineLooked_ = true;
        missingPart_ = *missing;
    }
    return engineLooked_;
}

void WebBrowser::showInEngine(const QUrl& expected, const std::function<void(WebEngine*)>& show)
{
    if (!lookedForEngine()) {
        // Blank until the engine's parts are found, then the latest document.
        ticket_ = loader_->newTicket();
        documentWaiting_ = [this, expected, show] { showInEngine(expected, show); };
        page_->showBlank();
        page_->show();
        page_->raise();
        return;
    }
    if (WebEngine* shown = engineForNewDocument(expected))
        show(shown);
}

WebEngine* WebBrowser::engine()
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
    page_->raise();
    setFocusTarget(view);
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
    failure_->setAutoFillBackground(true);
    failure_->setGeometry(rect());
}

// Who holds this widget's focus for it. The focus moves along when it was
// inside.
void WebBrowser::setFocusTarget(QWidget* target)
{
    QWidget* const current = focusProxy() ? focusProxy() : this;
    if (target == current)
        return;
    const QWidget* focused = QApplication::focusWidget();
    const bool hadFocus = focused && (focused == this || isAncestorOf(focused));
    // A proxy takes this widget's policy as well: set it with none in place.
    setFocusProxy(nullptr);
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(target);
    // The picture page is a tab stop of its own; the engine's view only
    // passes focus on to its inner widget.
    target->setFocusPolicy(target == page_ ? Qt::StrongFocus : Qt::NoFocus);
    if (hadFocus)
        target->setFocus(Qt::OtherFocusReason);
    emit focusTargetChanged();
}

WebEngine* WebBrowser::engineForNewDocument(const QUrl& expected)
{
    ticket_ = loader_->newTicket(); // a picture still decoding is no longer wanted
    WebEngine* shown = engine();
    if (!shown) {
        page_->hide();
        failure_->show();
        failure_->raise();
        return nullptr;
    }
    // Blank over the engine until the new document has loaded: its view
    // would show the last one meanwhile.
    page_->showBlank();
    page_->show();
    page_->raise();
    covering_ = true;
    expected_ = expected;
    shown->widget()->show();
    setFocusTarget(shown->widget());
    return shown;
}

void WebBrowser::engineLoadFinished(bool ok)
{
    // Only the document asked for last may come out from under the blank
    // page, not a late load of the one before; one that failed stays blank.
    if (covering_ && ok && engine_->showsPageAskedFor() && (expected_.isEmpty() || sameUrlPath(url(), expected_))) {
        covering_ = false;
        page_->hide();
    }
    emit loadFinished(ok);
}

void WebBrowser::navigate(const QUrl& url)
{
    letHeldPictureGo({});
    documentWaiting_ = {};
    if (!engine_ && url == kBlank) {
        ticket_ = loader_->newTicket();
        page_->hide();
        return; // already showing it
    }
    showInEngine(url, [url](WebEngine* shown) { shown->showFile(url); });
}

void WebBrowser::loadDocumentText(const QString& html, const QUrl& baseUrl, const QUrl& picture)
{
    letHeldPictureGo(picture);
    documentWaiting_ = {};
    showInEngine({}, [html, baseUrl, picture](WebEngine* shown) { shown->showOwnPage(html, baseUrl, picture); });
}

void WebBrowser::showPicturePage(const QString& html, const QUrl& baseUrl, const QUrl& pictureUrl,
                                 const PagePictureSource& source, const PageZoom& zoom)
{
    letHeldPictureGo(pictureUrl);
    documentWaiting_ = {};
    const quint64 ticket = ticket_ = loader_->newTicket();
    covering_ = false;
    zoom_ = zoom;
    fallback_ = {html, baseUrl, pictureUrl};
    if (failure_)
        failure_->hide();
    if (engine_)
        engine_->widget()->hide();
    page_->show();
    page_->raise();
    setFocusTarget(page_);
    const std::optional<DecodedPagePicture> ready
        = loader_->load({ticket, source, size(), devicePixelRatioF(), zoom}, kQuickDecode);
    if (ready) {
        showDecoded(ticket, *ready);
    } else {
        page_->showBlank();
    }
}

void WebBrowser::showDecoded(quint64 ticket, const DecodedPagePicture& picture)
{
    if (ticket != ticket_)
        return; // the user has moved on
    if (picture.kind == DecodedPagePicture::Kind::EngineOnly) {
        if (!picture.unhidden.isEmpty())
            holdAt(heldAddress_, picture.unhidden);
        const EnginePage shown = fallback_;
        loadDocumentText(shown.html, shown.baseUrl, shown.picture);
        return;
    }
    page_->showPicture(picture, zoom_);
    if (picture.part.isEmpty())
        emit pictureShown();
}

void WebBrowser::readAhead(const PagePictureSource& source, const PageZoom& zoom)
{
    loader_->readAhead({0, source, size(), devicePixelRatioF(), zoom});
}

void WebBrowser::forgetFiles(std::span<const QByteArray> nativePaths)
{
    loader_->forget(nativePaths);
}

QUrl WebBrowser::holdPicture(const QByteArray& bytes)
{
    // A new address each time, so no earlier picture is taken from a cache.
    holdAt(QUrl(QString::fromLatin1(kMemoryScheme) + QStringLiteral(":/%1").arg(++held_)), bytes);
    return heldAddress_;
}

void WebBrowser::holdAt(const QUrl& address, const QByteArray& bytes)
{
    heldAddress_ = address;
    heldBytes_ = bytes;
    if (engine_)
        engine_->holdPicture(heldAddress_, heldBytes_);
}

// A picture held in memory (a peek) goes once another page is shown.
void WebBrowser::letHeldPictureGo(const QUrl& unless)
{
    if (heldAddress_.isEmpty() || unless == heldAddress_)
        return;
    heldAddress_ = QUrl();
    heldBytes_ = QByteArray();
    if (engine_)
        engine_->holdPicture({}, {});
}

bool WebBrowser::showsPicturePage() const
{
    return !page_->isHidden();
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
    page_->setGeometry(rect());
    if (engine_)
        engine_->widget()->setGeometry(rect());
    if (failure_)
        failure_->setGeometry(rect());
}

} // namespace vexilo
