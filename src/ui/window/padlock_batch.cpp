#include "ui/window/padlock_batch.h"

#include "core/calls/file_system_worker.h"
#include "core/listing/native_path.h"
#include "core/text/path_text.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QToolButton>
#include <QWidget>

#include <atomic>
#include <mutex>

namespace vexilo {

// Shared by the window and the batch's thread.
struct PadlockBatch::Run {
    std::atomic<bool> stopAsked = false;
    std::size_t total = 0;
    std::mutex mutex;
    std::size_t done = 0;         // under mutex
    std::filesystem::path next;   // under mutex

    bool beforeFile(std::size_t filesDone, const std::filesystem::path& file)
    {
        {
            const std::lock_guard lock(mutex);
            done = filesDone;
            next = file;
        }
        return !stopAsked;
    }
};

namespace {

constexpr int kPollMs = 100;
const QKeySequence kStopKey(Qt::Key_Escape);

// The band at the foot of the preview, over the page: it follows the
// preview's size.
class BandFrame : public QFrame {
public:
    explicit BandFrame(QWidget* preview) : QFrame(preview)
    {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setAutoFillBackground(true);
        QPalette shade = palette();
        shade.setColor(QPalette::Window, QColor(0xFF, 0xF8, 0xC8));
        setPalette(shade);
        preview->installEventFilter(this);
        hide();
    }

    void follow()
    {
        const QRect inside = parentWidget()->contentsRect();
        const int height = sizeHint().height();
        setGeometry(inside.left(), inside.bottom() + 1 - height, inside.width(), height);
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize && isVisible())
            follow();
        return QFrame::eventFilter(watched, event);
    }
};

QString fileNameText(const std::filesystem::path& file)
{
    return displayText(fromFsPath(file.filename()));
}

} // namespace

PadlockBatch::PadlockBatch(QWidget* window, QWidget* preview)
    : QObject(window), worker_(new FileSystemWorker(this))
{
    auto* band = new BandFrame(preview);
    band_ = band;
    band_->setObjectName(QStringLiteral("PadlockProgress"));
    band_->setAccessibleName(QStringLiteral("加密/解密进度"));
    text_ = new QLabel(band_);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    stopButton_ = new QToolButton(band_);
    stopButton_->setText(QStringLiteral("停止"));
    stopButton_->setToolTip(QStringLiteral("处理完当前文件后停止 (%1)").arg(kStopKey.toString(QKeySequence::NativeText)));
    stopButton_->setAccessibleName(QStringLiteral("停止"));
    stopButton_->setAccessibleDescription(stopButton_->toolTip());
    stopButton_->setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(band_);
    row->setContentsMargins(6, 3, 3, 3);
    row->addWidget(text_, 1);
    row->addWidget(stopButton_, 0, Qt::AlignTop);
    const auto stopAsked = [this] { stop(QStringLiteral("正在停止：当前文件处理完即停止")); };
    connect(stopButton_, &QToolButton::clicked, this, stopAsked);
    // Only while a batch runs: elsewhere Esc is the widgets' own.
    stopKey_ = new QShortcut(kStopKey, window);
    stopKey_->setContext(Qt::WindowShortcut);
    stopKey_->setEnabled(false);
    connect(stopKey_, &QShortcut::activated, this, stopAsked);

    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &PadlockBatch::showProgress);
}

PadlockBatch::~PadlockBatch()
{
    if (run_)
        run_->stopAsked = true;
}

std::optional<BatchResult> PadlockBatch::start(std::vector<std::filesystem::path> files,
                                               std::function<void(const BatchResult&)> late)
{
    auto run = std::make_shared<Run>();
    run->total = files.size();
    run_ = run;
    note_.clear();
    sinceStart_.start();
    std::optional<BatchResult> result = worker_->ask<BatchResult>(
        [run, files = std::move(files)] {
            return hideOrShowFiles(files, [&run](std::size_t done, const std::filesystem::path& next) {
                return run->beforeFile(done, next);
            });
        },
        [this, run, late = std::move(late)](const BatchResult& lateResult) {
            if (run != run_)
                return;
            ended();
            late(lateResult);
        });
    if (result) {
        ended();
    } else {
        poll_.start();
        stopKey_->setEnabled(true);
    }
    return result;
}

void PadlockBatch::ended()
{
    run_.reset();
    poll_.stop();
    stopKey_->setEnabled(false);
    note_.clear();
    band_->hide();
}

void PadlockBatch::stop(const QString& why)
{
    if (!run_)
        return;
    run_->stopAsked = true;
    stopButton_->setEnabled(false);
    showBand(why);
}

void PadlockBatch::sayAlreadyRunning()
{
    if (!run_)
        return;
    showBand(QStringLiteral("上一批文件还在加密/解密：请等它完成，或按“停止”后再按一次。"));
}

QString PadlockBatch::bandText() const
{
    return band_->isVisible() ? text_->text() : QString();
}

void PadlockBatch::showProgress()
{
    if (!run_ || (band_->isHidden() && sinceStart_.elapsed() < kProgressAfter.count()))
        return;
    showBand(note_);
}

void PadlockBatch::showBand(const QString& note)
{
    note_ = note;
    std::size_t done = 0;
    QString current;
    {
        const std::lock_guard lock(run_->mutex);
        done = run_->done;
        current = fileNameText(run_->next);
    }
    QString text = QStringLiteral("正在加密/解密：已处理 %1/%2 个文件，当前：%3")
                       .arg(done)
                       .arg(run_->total)
                       .arg(current);
    if (!note_.isEmpty())
        text += u'\n' + note_;
    text_->setText(text);
    if (band_->isHidden()) {
        stopButton_->setEnabled(!run_->stopAsked);
        band_->show();
    }
    static_cast<BandFrame*>(band_)->follow();
}

} // namespace vexilo
