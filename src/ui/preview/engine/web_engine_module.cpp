// The browser engine module (see web_engine.h): Qt WebEngine behind the
// window's small WebEngine interface.
#include "ui/preview/web_engine.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace vexilo {

namespace {

// Lets through only what stays on this machine.
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QString scheme = info.requestUrl().scheme();
        const bool local = scheme == u"file" || scheme == u"data" || scheme == u"about" || scheme == u"blob"
            || scheme == u"qrc";
        if (!local)
            info.block(true);
    }
};

// The browser draws nothing for a picture it cannot decode that has no size
// of its own: a scrambled picture would leave a white page, which looks the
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
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);

    profile->setUrlRequestInterceptor(new LocalOnlyInterceptor(profile));
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    addBrokenPictureScript(profile);
}

class EngineView : public QWebEngineView, public WebEngine {
public:
    using QWebEngineView::QWebEngineView;

    QWidget* widget() override { return this; }
    void load(const QUrl& url) override { QWebEngineView::load(url); }
    void setHtml(const QString& html, const QUrl& baseUrl) override { QWebEngineView::setHtml(html, baseUrl); }
    QUrl url() const override { return QWebEngineView::url(); }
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
        vexilo::provideGlobalShareContext();
        vexilo::configureProfile(QWebEngineProfile::defaultProfile());
    }
    return new vexilo::EngineView(parent);
}
