// The browser engine module (see web_engine.h): Qt WebEngine behind the
// window's small WebEngine interface.
#include "core/listing/url_path.h"
#include "ui/preview/web_engine.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <mutex>

namespace vexilo {

namespace {


bool isLocalScheme(const QString& scheme)
{
    return scheme == u"file" || scheme == u"data" || scheme == u"about" || scheme == u"blob" || scheme == u"qrc"
        || scheme == QLatin1String(kMemoryScheme);
}

// Must be known before the engine starts.
void registerMemoryScheme()
{
    QWebEngineUrlScheme scheme(kMemoryScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// Answers the one address it was last given with the bytes it holds.
class MemoryPictures : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // The window gives a new address each time, so no earlier picture is
    // taken from a cache.
    void hold(const QUrl& address, const QByteArray& bytes)
    {
        bytes_ = bytes;
        address_ = address;
    }

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        if (address_.isEmpty() || job->requestUrl() != address_) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* body = new QBuffer(job);
        body->setData(bytes_);
        body->open(QIODevice::ReadOnly);
        job->reply(QMimeDatabase().mimeTypeForData(bytes_).name().toLatin1(), body);
    }

private:
    QByteArray bytes_;
    QUrl address_;
};

MemoryPictures* memoryPictures = nullptr; // the default profile's, made with it

// The profile's wall: nothing that leaves this machine is ever fetched.
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (!isLocalScheme(info.requestUrl().scheme()))
            info.block(true);
    }
};

// The file a URL names, as the bytes of its path: two spellings of one
// file URL (escaped or not) give the same bytes.
QByteArray filePathBytes(const QUrl& url)
{
    if (url.scheme() != u"file" || !(url.host().isEmpty() || url.host() == u"localhost"))
        return {};
    return urlPathBytes(url);
}

// A page's own wall: of all files, it reads only the one it was given, and
// pictures held in memory only when it is one of the program's own pages.
class OneFileInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    OneFileInterceptor(bool ownPage, QObject* parent) : QWebEngineUrlRequestInterceptor(parent), ownPage_(ownPage) {}

    void allowOnly(const QUrl& file)
    {
        const std::lock_guard lock(mutex_);
        allowed_ = filePathBytes(file);
    }
    bool allows(const QUrl& url) const
    {
        const std::lock_guard lock(mutex_);
        return !allowed_.isEmpty() && filePathBytes(url) == allowed_;
    }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl& url = info.requestUrl();
        if (!isLocalScheme(url.scheme()) || (url.scheme() == u"file" && !allows(url))
            || (url.scheme() == QLatin1String(kMemoryScheme) && !ownPage_))
            info.block(true);
    }

private:
    const bool ownPage_;
    mutable std::mutex mutex_;
    QByteArray allowed_;
};

// A page that can hold nothing up: its dialogs answer at once without
// showing (a page that asks in a loop would otherwise own the window), it
// opens no windows and picks no files, and it goes only where it was sent.
class PreviewPage : public QWebEnginePage {
public:
    PreviewPage(QWebEngineProfile* profile, bool scripts, QObject* parent)
        : QWebEnginePage(profile, parent), interceptor_(scripts, this)
    {
        settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, scripts);
        setUrlRequestInterceptor(&interceptor_);
    }

    // The next page goes to `document` (empty: a page given as text) and
    // may read the file `file` and no other.
    void expect(const QUrl& document, const QUrl& file)
    {
        expected_ = document;
        interceptor_.allowOnly(file);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (url.scheme() == u"data" || url.scheme() == u"about")
            return true;
        return isMainFrame && !expected_.isEmpty() && filePathBytes(url) == filePathBytes(expected_);
    }
    void javaScriptAlert(const QUrl&, const QString&) override {}
    // Also asked before the page is left: leaving must always go ahead.
    bool javaScriptConfirm(const QUrl&, const QString&) override { return true; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    OneFileInterceptor interceptor_;
    QUrl expected_;
};

// The browser draws nothing for a picture it cannot decode that has no size
// of its own: a hidden picture would leave a white page, which looks the
// same as one still loading. Given a size, it draws its broken-picture
// placeholder there. The page text is not touched.
const char* const kBrokenPictureScript = R"js(
window.addEventListener('error', function (event) {
    var img = event.target;
    if (!img || img.tagName !== 'IMG' || img.getAttribute('width') || img.getAttribute('height'))
        return;
    img.style.minWidth = '32px';
    img.style.minHeight = '32px';
    img.style.outline = '1px solid #808080';
}, true);
)js";

void addBrokenPictureScript(QWebEngineProfile* profile)
{
    QWebEngineScript script;
    script.setName(QStringLiteral("vexilo-broken-picture"));
    script.setSourceCode(QString::fromLatin1(kBrokenPictureScript));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    profile->scripts()->insert(script);
}

// The default profile is off the record in Qt 6: no cache or cookies on disk.
void configureProfile(QWebEngineProfile* profile)
{
    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    // Script runs only where a page turns it on: the program's own pages.
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);

    profile->setUrlRequestInterceptor(new LocalOnlyInterceptor(profile));
    memoryPictures = new MemoryPictures(profile);
    profile->installUrlSchemeHandler(kMemoryScheme, memoryPictures);
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    addBrokenPictureScript(profile);
}

// Two pages in one view, so that script is never switched on under an
// outside file: the program's own pages, with script, and outside files,
// without. The view changes page only once the new one has loaded, so the
// last document of the other page never shows again in between; the one
// not shown keeps its last document, inert.
class EngineView : public QWebEngineView, public WebEngine {
public:
    explicit EngineView(QWidget* parent)
        : QWebEngineView(parent),
          ownPages_(new PreviewPage(QWebEngineProfile::defaultProfile(), true, this))
    {
        setPage(ownPages_);
        watchLoads(ownPages_);
    }

    QWidget* widget() override { return this; }

    void showFile(const QUrl& file) override
    {
        if (!files_) {
            files_ = new PreviewPage(QWebEngineProfile::defaultProfile(), false, this);
            watchLoads(files_);
        }
        files_->expect(file, file);
        showNext(files_);
        files_->load(file);
    }

    void showOwnPage(const QString& html, const QUrl& baseUrl, const QUrl& picture) override
    {
        ownPages_->expect({}, picture);
        showNext(ownPages_);
        ownPages_->setHtml(html, baseUrl);
    }

    QUrl url() const override { return QWebEngineView::url(); }
    bool showsPageAskedFor() const override { return pending_ == nullptr; }
    void holdPicture(const QUrl& address, const QByteArray& bytes) override { memoryPictures->hold(address, bytes); }

private:
    void showNext(PreviewPage* next) { pending_ = page() == next ? nullptr : next; }

    // The shown page's loads reach the view's loadFinished by themselves;
    // the other page's load is told there once the view has switched to it.
    void watchLoads(PreviewPage* preview)
    {
        connect(preview, &QWebEnginePage::loadFinished, this, [this, preview](bool ok) {
            if (preview != pending_)
                return;
            pending_ = nullptr;
            setPage(preview);
            emit loadFinished(ok);
        });
    }

    PreviewPage* ownPages_;
    PreviewPage* files_ = nullptr; // made when the first outside file is shown
    PreviewPage* pending_ = nullptr; // loading, to be shown once loaded
};

} // namespace

} // namespace vexilo

// Exported by Qt GUI for Qt WebEngine, which declares it itself as well.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace vexilo {
namespace {

// The engine shares what it draws through Qt's global GL context, which Qt
// makes at start only when the engine is linked into the program; loaded
// later, the engine would find none. Made here as Qt would have made it.
void provideGlobalShareContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
}

} // namespace
} // namespace vexilo

extern "C" Q_DECL_EXPORT vexilo::WebEngine* vexilo_create_web_engine(QWidget* parent)
{
    static bool configured = false;
    if (!configured) {
        configured = true;
        // Drawn by the view itself, as ordinary widgets are: a view that
        // composed through the graphics driver would make the window switch to
        // that composition, which destroys and makes again its native window
        // (a flash, and a new window for the desktop), and would load the
        // driver. Pictures need no more.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        vexilo::registerMemoryScheme();
        vexilo::provideGlobalShareContext();
        vexilo::configureProfile(QWebEngineProfile::defaultProfile());
    }
    return new vexilo::EngineView(parent);
}
