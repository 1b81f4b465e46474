#include "preview/web_browser.h"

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

const QUrl kBlank(QStringLiteral("about:blank"));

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
    static bool done = false;
    if (done)
        return;
    done = true;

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
}

QWebEngineView* WebBrowser::ensureView()
{
    if (view_)
        return view_;
    configureProfile(QWebEngineProfile::defaultProfile());
    view_ = new QWebEngineView(this);
    view_->setGeometry(rect());
    connect(view_, &QWebEngineView::loadFinished, this, &WebBrowser::loadFinished);
    const bool hadFocus = hasFocus();
    // The view is the tab stop from now on; this widget only passes focus on.
    setFocusProxy(view_);
    setFocusPolicy(Qt::NoFocus);
    view_->show();
    if (hadFocus)
        view_->setFocus(Qt::OtherFocusReason);
    emit engineCreated();
    return view_;
}

void WebBrowser::navigate(const QUrl& url)
{
    if (!view_ && url == kBlank)
        return; // already showing it
    ensureView()->load(url);
}

void WebBrowser::loadDocumentText(const QString& html, const QUrl& baseUrl)
{
    ensureView()->setHtml(html, baseUrl);
}

QWebEnginePage* WebBrowser::page() const
{
    return view_ ? view_->page() : nullptr;
}

QUrl WebBrowser::url() const
{
    return view_ ? view_->url() : kBlank;
}

void WebBrowser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (view_)
        view_->setGeometry(rect());
}

} // namespace vexilo
