#pragma once

#include <QUrl>
#include <QWebEngineView>

namespace vexilo {

// The embedded browser. Pictures and scripts are on; local pages may read
// file URLs but nothing outside this machine is fetched, and downloads that a
// page asks for are refused. Nothing is kept between runs.
class WebBrowser : public QWebEngineView {
    Q_OBJECT
public:
    explicit WebBrowser(QWidget* parent = nullptr);

    // Starts loading the URL and returns at once.
    void navigate(const QUrl& url);
    // Replaces the document with the page text; relative references resolve
    // against baseUrl. Queued by the browser, never waited for.
    void loadDocumentText(const QString& html, const QUrl& baseUrl);
};

} // namespace vexilo
