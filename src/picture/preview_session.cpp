#include "picture/preview_session.h"

#include "core/calls/latest_call.h"
#include "core/fs/file_rules.h"
#include "core/fs/native_file.h"
#include "core/listing/item_path.h"
#include "core/listing/native_path.h"
#include "core/preview/page_builder.h"
#include "core/preview/picture_limits.h"
#include "core/preview/preview_kind.h"
#include "core/preview/unhidden_picture.h"
#include "core/text/message_text.h"
#include "core/text/path_text.h"
#include "picture/page_picture_loader.h"

#include <filesystem>

namespace vexilo {

namespace {

const QUrl kBlank(QStringLiteral("about:blank"));

// What shows on the picture page or the bitmap view, and so can be hidden,
// read ahead or peeked at.
bool isPicture(PreviewKind kind)
{
    return kind == PreviewKind::Bitmap || kind == PreviewKind::PicturePage;
}

} // namespace

PreviewSession::PreviewSession(std::function<PreviewViews()> views, QObject* parent)
    : PreviewSession(std::move(views), nullptr, &PreviewSession::lookAt, FileSystemWorker::kPatience, parent)
{
}

PreviewSession::PreviewSession(std::function<PreviewViews()> views, std::unique_ptr<FileClock> clock, Look look,
                               std::chrono::milliseconds patience, QObject* parent, Engine engine,
                               DocumentRead read)
    : QObject(parent)
    , views_(std::move(views))
    , look_(std::move(look))
    , engine_(engine)
    , read_(std::move(read))
    , looks_(new LatestCall(this, patience))
    , loader_(clock ? new PagePictureLoader(std::move(clock), this) : new PagePictureLoader(this))
{
    qRegisterMetaType<PreviewShown>();
    connect(loader_, &PagePictureLoader::decoded, this, &PreviewSession::showDecoded);
}

PreviewSession::~PreviewSession() = default;

PreviewKind PreviewSession::kindOf(const QByteArray& path) const
{
    return previewKindFor(displayText(path), engine_);
}

FileLook PreviewSession::lookAt(const QByteArray& nativePath)
{
    const std::filesystem::path file = toFsPath(nativePath);
    if (!fileExists(file))
        return {};
    // The engine opens a file by its name, so the name is judged first,
    // without opening it: what is no regular file, or lies on a kernel file
    // system, is never handed over.
    const FileResult<void> judged = checkRegularFile(file);
    return {true, judged ? std::nullopt : std::optional(judged.error())};
}

FileResult<TextFileStart> PreviewSession::readDocument(const QByteArray& nativePath)
{
    return readTextFile(toFsPath(nativePath), kShownTextBytes);
}

bool PreviewSession::show(const QByteArray& path, std::function<PreviewContext()> context)
{
    // Only the latest look is answered: one for an earlier click that comes
    // late is dropped.
    const std::optional<FileLook> file = looks_->ask<FileLook>(
        [look = look_, path] { return look(path); },
        [this, path, context](const FileLook& late) {
            if (late.regular)
                showLookedAt(path, late, context());
        });
    if (!file) {
        showBlank();
        return true;
    }
    if (!file->regular)
        return false;
    showLookedAt(path, *file, context());
    return true;
}

void PreviewSession::showLookedAt(const QByteArray& path, const FileLook& file, const PreviewContext& context)
{
    const PreviewKind kind = kindOf(path);
    // While hidden pictures are browsed, one shows as it was before it was
    // hidden; any other file (the engine's, or a text or HTML file and the
    // page that says why nothing is shown, without it) is shown as it is.
    if (context.showsHiddenAsItWas && isPicture(kind)) {
        showHiddenAsItWas(path, context);
        return;
    }
    showFile(path, kind, file.refusal, context);
    readAhead(path, context);
}

void PreviewSession::showFile(const QByteArray& path, PreviewKind kind, const std::optional<FileError>& refusal,
                              const PreviewContext& context)
{
    leave();
    switch (kind) {
    case PreviewKind::Bitmap:
        showBitmap(PagePictureSource::file(path).asBitmap(), context.zoom);
        return;
    case PreviewKind::PicturePage:
        if (refusal)
            showRefusal(*refusal);
        else
            showPicturePage(fileUrlOf(path), PagePictureSource::file(path), context);
        return;
    case PreviewKind::Engine:
        if (refusal)
            showRefusal(*refusal);
        else
            showInEngine(fileUrlOf(path));
        return;
    case PreviewKind::Text:
    case PreviewKind::PageWithoutEngine:
        if (refusal)
            showRefusal(*refusal);
        else
            showDocument(path, kind == PreviewKind::Text ? PreviewShown::Kind::Text
                                                         : PreviewShown::Kind::PageWithoutEngine);
        return;
    case PreviewKind::Unshown:
        showRefusal(refusal ? reasonText(*refusal) : whyUnshownWithoutEngine());
        return;
    }
}

// Read and swapped back off the window's thread, as any picture is; a file
// that changed since its mark was read shows as it is.
void PreviewSession::showHiddenAsItWas(const QByteArray& path, const PreviewContext& context)
{
    leave();
    if (kindOf(path) == PreviewKind::PicturePage)
        showPicturePage(newHeldAddress(), PagePictureSource::hiddenFile(path), context);
    else
        showBitmap(PagePictureSource::hiddenFile(path).asBitmap(), context.zoom);
}

void PreviewSession::showUnhidden(const QByteArray& path, const QByteArray& unhidden, const PreviewContext& context)
{
    leave();
    if (kindOf(path) == PreviewKind::Bitmap) {
        showBitmap(PagePictureSource::inMemory(unhidden).asBitmap(), context.zoom);
        return;
    }
    const QUrl address = newHeldAddress();
    held_ = unhidden;
    showPicturePage(address, PagePictureSource::inMemory(unhidden), context);
}

std::optional<FileError> PreviewSession::peek(const QByteArray& path, std::function<PreviewContext()> context)
{
    // No answer for an earlier look replaces this, nor this a later one.
    const std::optional<FileResult<QByteArray>> read = looks_->ask<FileResult<QByteArray>>(
        [path] { return readUnhidden(toFsPath(path), kLargestPagePictureFile); },
        [this, path, context](const FileResult<QByteArray>& late) {
            if (!late) {
                emit peekFailed(late.error());
                return;
            }
            showUnhidden(path, *late, context());
            emit peekShown();
        });
    if (!read) {
        showBlank();
        return std::nullopt;
    }
    if (!*read)
        return read->error();
    showUnhidden(path, **read, context());
    return std::nullopt;
}

void PreviewSession::dropPendingLooks()
{
    looks_->dropPending();
}

// The bitmap read from `source`, or the no-picture image when it does not
// load. One not decoded within a frame leaves the view empty meanwhile: no
// earlier bitmap shows for it.
void PreviewSession::showBitmap(const PagePictureSource& source, const PageZoom& zoom)
{
    decode(source, &PreviewViews::bitmapPreview, zoom,
           {.kind = PreviewShown::Kind::Bitmap, .ready = false, .zoom = zoom});
}

// The picture page around the picture at `address`, read from `source`,
// scaled by the zoom settings; a picture only the engine decodes goes to the
// engine's page.
void PreviewSession::showPicturePage(const QUrl& address, const PagePictureSource& source,
                                     const PreviewContext& context)
{
    const PageZoom& zoom = context.zoom;
    pageText_ = buildPicturePage(address.toString(QUrl::FullyEncoded), zoom.pageWidth, zoom.horizontalPercent,
                                 zoom.verticalPercent);
    pageBase_ = fileUrlOf(itemPath(context.folder, {}));
    address_ = address;
    decode(source, &PreviewViews::page, zoom,
           {.kind = PreviewShown::Kind::PicturePage, .ready = false, .zoom = zoom, .pageText = pageText_});
}

// The picture of `source` decoded for the view `view` names: shown at once
// when it comes within a frame, otherwise `waiting` stands until it comes.
void PreviewSession::decode(const PagePictureSource& source, QSize PreviewViews::*view, const PageZoom& zoom,
                            PreviewShown waiting)
{
    const quint64 ticket = wanted_ = loader_->newTicket();
    wantedBitmap_ = view == &PreviewViews::bitmapPreview;
    zoom_ = zoom;
    const PreviewViews views = views_();
    if (const std::optional<DecodedPagePicture> ready
        = loader_->load({ticket, source, views.*view, views.devicePixelRatio, zoom, engine_}, kQuickDecode)) {
        showDecoded(ticket, *ready);
        return;
    }
    publish(std::move(waiting));
}

void PreviewSession::showInEngine(const QUrl& file)
{
    leave();
    loader_->dropLoad();
    publish({.kind = PreviewShown::Kind::EngineFile, .url = file});
}

void PreviewSession::showRefusal(const FileError& refusal)
{
    showRefusal(reasonText(refusal));
}

void PreviewSession::showRefusal(const QString& reason)
{
    leave();
    loader_->dropLoad();
    const PreviewShown::Kind kind
        = engine_ == Engine::Present ? PreviewShown::Kind::Refusal : PreviewShown::Kind::PageWithoutEngine;
    publish({.kind = kind, .pageText = buildRefusalPage(reason), .url = kBlank, .reason = reason});
}

// Read within a frame it shows at once; otherwise the view stands empty
// until it comes, and one the user has moved past is dropped.
void PreviewSession::showDocument(const QByteArray& path, PreviewShown::Kind kind)
{
    loader_->dropLoad();
    const std::optional<FileResult<TextFileStart>> read = documentReads()->ask<FileResult<TextFileStart>>(
        [read = read_, path] { return read(path); },
        [this, kind](const FileResult<TextFileStart>& late) { showDocumentRead(kind, late); });
    if (!read) {
        publish({.kind = kind, .ready = false});
        return;
    }
    showDocumentRead(kind, *read);
}

void PreviewSession::showDocumentRead(PreviewShown::Kind kind, const FileResult<TextFileStart>& read)
{
    if (!read) {
        showRefusal(read.error());
        return;
    }
    if (kind == PreviewShown::Kind::Text)
        publish({.kind = kind, .text = read->decoded.text});
    else
        publish({.kind = kind, .pageText = read->decoded.text});
}

LatestCall* PreviewSession::documentReads()
{
    if (!documentReads_)
        documentReads_ = new LatestCall(this, kQuickDecode);
    return documentReads_;
}

void PreviewSession::showBlank()
{
    leave();
    loader_->dropLoad();
    publish({.kind = PreviewShown::Kind::Blank});
}

// Only the picture asked for last is shown: a bitmap's or a picture page's
// decoded after the user moved on is dropped.
void PreviewSession::showDecoded(quint64 ticket, const DecodedPagePicture& picture)
{
    if (ticket == 0 || ticket != wanted_)
        return;
    if (wantedBitmap_) {
        wanted_ = 0;
        publish({.kind = PreviewShown::Kind::Bitmap, .picture = picture, .zoom = zoom_});
        return;
    }
    showPicture(picture);
}

void PreviewSession::showPicture(const DecodedPagePicture& picture)
{
    if (picture.kind == DecodedPagePicture::Kind::EngineOnly) {
        // The engine's page around it; a hidden file's bytes swapped back
        // are held in memory for it.
        wanted_ = 0;
        if (!picture.unhidden.isEmpty())
            held_ = picture.unhidden;
        publish({.kind = PreviewShown::Kind::EnginePage, .pageText = pageText_, .url = pageBase_,
                 .address = address_, .held = held_});
        return;
    }
    if (picture.part.isEmpty())
        wanted_ = 0;
    publish({.kind = PreviewShown::Kind::PicturePage, .picture = picture, .zoom = zoom_, .pageText = pageText_});
}

// A bitmap or a picture page's picture is read ahead, as picture viewers do:
// people go through a folder one row after another, and a photo takes longer
// to decode than a key takes to come. Other files are not.
void PreviewSession::readAhead(const QByteArray& shown, const PreviewContext& context)
{
    // Down, unless the file shown before is the one below: then up.
    const bool goingUp = !context.below.isEmpty() && context.below == lastShownPath_;
    lastShownPath_ = shown;
    const QByteArray& next = goingUp ? context.above : context.below;
    if (next.isEmpty())
        return;
    const PreviewViews views = views_();
    switch (kindOf(next)) {
    case PreviewKind::Bitmap:
        loader_->readAhead({0, PagePictureSource::file(next).asBitmap(), views.bitmapPreview,
                            views.devicePixelRatio, context.zoom, engine_});
        return;
    case PreviewKind::PicturePage:
        loader_->readAhead(
            {0, PagePictureSource::file(next), views.page, views.devicePixelRatio, context.zoom, engine_});
        return;
    case PreviewKind::Engine:
    case PreviewKind::Text:
    case PreviewKind::PageWithoutEngine:
    case PreviewKind::Unshown:
        return;
    }
}

void PreviewSession::forget(std::span<const QByteArray> nativePaths)
{
    loader_->forget(nativePaths);
}

QUrl PreviewSession::newHeldAddress()
{
    return QUrl(QString::fromLatin1(kMemoryScheme) + QStringLiteral(":/%1").arg(++heldAddresses_));
}

// The picture held for a peek goes once another file is asked for, and a
// text file's read under way is no longer shown.
void PreviewSession::leave()
{
    wanted_ = 0;
    held_ = QByteArray();
    if (documentReads_)
        documentReads_->dropPending();
}

void PreviewSession::publish(PreviewShown shown)
{
    shown_ = std::move(shown);
    emit changed(shown_);
}

} // namespace vexilo
