#include "ui/preview/web_browser.h"

#include "ui/preview/web_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <dlfcn.h>
#include <stdexcept>
#include <string>

#ifndef VEXILO_ENGINE_DIR_FROM_PROGRAM
#error "VEXILO_ENGINE_DIR_FROM_PROGRAM must be defined by the build"
#endif

namespace vexilo {

namespace {

const QUrl kBlank(QStringLiteral("about:blank"));

QtMessageHandler previousHandler = nullptr;

void dropLateLoadWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

// The module beside an installed program (relative to the program's own
// folder, so a moved install still finds its own), else by its bare name,
// which the build tree's programs find through their run path.
CreateWebEngine loadEngineModule()
{
    static CreateWebEngine create = nullptr;
    if (create)
        return create;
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
        throw std::runtime_error("无法载入浏览器组件：" + std::string(reason ? reason : kWebEngineModuleName));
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
}

WebEngine& WebBrowser::engine()
{
    if (engine_)
        return *engine_;
    engine_ = loadEngineModule()(this);
    QWidget* view = engine_->widget();
    view->setGeometry(rect());
    connect(view, SIGNAL(loadFinished(bool)), this, SIGNAL(loadFinished(bool)));
    const bool hadFocus = hasFocus();
    // The view is the tab stop from now on; this widget only passes focus on.
    setFocusProxy(view);
    setFocusPolicy(Qt::NoFocus);
    view->show();
    if (hadFocus)
        view->setFocus(Qt::OtherFocusReason);
    emit engineCreated();
    return *engine_;
}

void WebBrowser::navigate(const QUrl& url)
{
    if (!engine_ && url == kBlank)
        return; // already showing it
    engine().load(url);
}

void WebBrowser::loadDocumentText(const QString& html, const QUrl& baseUrl)
{
    engine().setHtml(html, baseUrl);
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
    if (engine_)
        engine_->widget()->setGeometry(rect());
}

} // namespace vexilo
