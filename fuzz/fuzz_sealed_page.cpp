// HTML files as the view without the engine shows them (ui/preview/
// document_view.cpp): any bytes, decoded as a text file is
// (core/text/file_text.h), set as HTML into a SealedDocument, laid out at a
// fixed width and drawn. Every resource the page asks for, by whatever name,
// is refused: nothing comes back for it, pictures are drawn by the refusing
// handler (Qt's own reads a picture's file by its name), and Qt's file layer
// opens or looks at no file but the system's fonts. Laying out and drawing
// never fault.

#include "fuzz_check.h"

#include "core/text/file_text.h"
#include "ui/controls/interface_font.h"
#include "ui/preview/sealed_document.h"

#include <QAbstractTextDocumentLayout>
#include <QByteArrayView>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QUrl>
#include <QtCore/private/qabstractfileengine_p.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

using vexilo::SealedDocument;

constexpr int kPageWidth = 444; // the preview's width
constexpr int kDrawnHeight = 459;
constexpr int kTextPixelHeight = 12; // the view's face and height

// The resources a document asked for, each checked as it is answered.
class WatchedDocument final : public SealedDocument {
public:
    using SealedDocument::SealedDocument;

    struct Ask {
        int type;
        QUrl name;
    };
    std::vector<Ask> asks;

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        QVariant answer = SealedDocument::loadResource(type, name);
        VEXILO_FUZZ_CHECK(!answer.isValid());
        asks.push_back({type, name});
        return answer;
    }
};

// A file of the system's fonts, which the font database opens for the
// text's characters through Qt's file layer as any other file (bitmap and
// Type 1 faces). A page names no font's file: it names families.
bool isSystemFont(const QString& name)
{
    static const QStringList folders{QStringLiteral("/usr/share/fonts/"), QStringLiteral("/usr/local/share/fonts/")};
    const auto startsWith = [&](const QString& folder) { return name.startsWith(folder); };
    return std::any_of(folders.begin(), folders.end(), startsWith) && !name.contains(QStringLiteral("/.."));
}

// What was done on the disk through Qt's file layer (QFile, QFileInfo,
// QImageReader by name, qrc: resources): opens and looks, each refused.
// Questions of the name alone (is it relative?) are answered, and are none.
class DiskActions {
public:
    void add(const QString& action)
    {
        const std::lock_guard lock(mutex_);
        actions_.append(action);
    }
    QStringList taken()
    {
        const std::lock_guard lock(mutex_);
        return std::exchange(actions_, {});
    }

private:
    std::mutex mutex_;
    QStringList actions_;
};

DiskActions diskActions;

class WatchedFile final : public QAbstractFileEngine {
public:
    explicit WatchedFile(QString name) : name_(std::move(name)) {}

    bool open(QIODevice::OpenMode, std::optional<QFile::Permissions>) override
    {
        diskActions.add(QStringLiteral("opened ") + name_);
        return false;
    }
    FileFlags fileFlags(FileFlags type) const override
    {
        diskActions.add(QStringLiteral("looked at ") + name_);
        return QAbstractFileEngine::fileFlags(type);
    }
    qint64 size() const override
    {
        diskActions.add(QStringLiteral("took the size of ") + name_);
        return 0;
    }
    QDateTime fileTime(FileTime) const override
    {
        diskActions.add(QStringLiteral("took the time of ") + name_);
        return {};
    }
    Iterator* beginEntryList(QDir::Filters, const QStringList&) override
    {
        diskActions.add(QStringLiteral("listed ") + name_);
        return nullptr;
    }
    // As Qt reads names on Linux (QDir::isRelativePath would ask this again).
    bool isRelativePath() const override { return !name_.startsWith(u'/') && !name_.startsWith(u':'); }
    QString fileName(FileName) const override { return name_; }
    void setFileName(const QString& name) override { name_ = name; }

private:
    QString name_;
};

// Every name but a system font's goes to a watched file.
class WatchedFiles final : public QAbstractFileEngineHandler {
public:
    QAbstractFileEngine* create(const QString& name) const override
    {
        if (isSystemFont(name))
            return nullptr;
        return std::make_unique<WatchedFile>(name).release(); // Qt owns it
    }
};

void layOutAndDraw(WatchedDocument& document)
{
    document.setTextWidth(kPageWidth);
    (void)document.size();
    QImage drawn(kPageWidth, kDrawnHeight, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    document.drawContents(&painter, QRectF(0, 0, kPageWidth, kDrawnHeight));
}

// What a resource comes to, asked again through every way the document
// has (its own, the provider and Qt's default provider): nothing.
void checkRefusedAgain(WatchedDocument& document)
{
    const std::vector<WatchedDocument::Ask> asked = std::exchange(document.asks, {});
    for (const WatchedDocument::Ask& ask : asked)
        VEXILO_FUZZ_CHECK(!document.resource(ask.type, ask.name).isValid());
}

void showPage(const QString& html)
{
    WatchedDocument document(nullptr);
    // As DocumentView::showPage does.
    document.sealPictures();
    document.setDefaultFont(vexilo::songFont(kTextPixelHeight));
    document.setHtml(html);
    layOutAndDraw(document);
    VEXILO_FUZZ_CHECK(dynamic_cast<vexilo::RefusedPictureHandler*>(
                          document.documentLayout()->handlerForObject(QTextFormat::ImageObject))
                      != nullptr);
    checkRefusedAgain(document);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Text needs the font database, which needs the application.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static std::unique_ptr<QGuiApplication> application = std::make_unique<QGuiApplication>(*argc, *argv);
    // Fonts and the platform are read once, before the watch starts.
    showPage(QStringLiteral("<p>Latin 中文 <b>bold</b> <i>italic</i> <code>code</code></p>"));
    static WatchedFiles watch;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    showPage(vexilo::decodeText(bytes, false).text);
    const QStringList done = diskActions.taken();
    if (!done.isEmpty())
        std::fprintf(stderr, "on the disk: %s\n", qPrintable(done.join(QStringLiteral(", "))));
    VEXILO_FUZZ_CHECK(done.isEmpty());
    return 0;
}
