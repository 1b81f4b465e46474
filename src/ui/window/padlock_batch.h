#pragma once

#include "core/hiding/batch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QShortcut;
class QToolButton;
class QWidget;

namespace vexilo {

class FileSystemWorker;

// The padlock's batch, run on a thread of its own so that the window answers
// whatever the disk does. The window waits a moment for it (a few files on a
// healthy disk are done long before); a batch that takes longer ends later.
// One still running after half a second shows how far it has come in a band
// at the foot of the preview, with a button (and Esc) that stops it between
// two files. One batch at a time.
class PadlockBatch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kProgressAfter{500};

    // The band lies over the foot of `preview`; Esc is taken in `window`.
    PadlockBatch(QWidget* window, QWidget* preview);
    // A batch still running is asked to stop after the file in hand.
    ~PadlockBatch() override;

    // Hides or shows again the files in order (core/hiding/batch.h). Its result when
    // it ends within the window's patience; otherwise none, and `late` gets
    // it on this object's thread once the batch ends.
    std::optional<BatchResult> start(std::vector<std::filesystem::path> files,
                                     std::function<void(const BatchResult&)> late);
    bool isRunning() const { return run_ != nullptr; }
    // Asks the running batch to stop between two files; `why` shows in the
    // band meanwhile.
    void stop(const QString& why);
    // A second press while a batch runs: the band says so, nothing queues.
    void sayAlreadyRunning();

    QWidget* band() const { return band_; }
    QToolButton* stopButton() const { return stopButton_; }
    // What the band says; empty while it is hidden.
    QString bandText() const;

private:
    struct Run;
    void showProgress();
    void showBand(const QString& note);
    void ended();

    FileSystemWorker* worker_;
    QWidget* band_;
    QLabel* text_;
    QToolButton* stopButton_;
    QShortcut* stopKey_;
    QTimer poll_;
    QElapsedTimer sinceStart_;
    QString note_; // said under the count until the batch ends
    std::shared_ptr<Run> run_;
};

} // namespace vexilo
