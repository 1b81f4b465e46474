#include "preview/web_browser.h"

#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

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
}

} // namespace

WebBrowser::WebBrowser(QWidget* parent)
    : QWebEngineView(parent)
{
    configureProfile(QWebEngineProfile::defaultProfile());
}

void WebBrowser::navigate(const QUrl& url)
{
    load(url);
}

void WebBrowser::loadDocumentText(const QString& html, const QUrl& baseUrl)
{
    setHtml(html, baseUrl);
}

} // namespace vexilo
