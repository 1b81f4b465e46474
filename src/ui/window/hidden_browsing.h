#pragma once

#include <QObject>
#include <QString>

class QAction;
class QWidget;

namespace vexilo {

// Browsing hidden pictures: while the mode is on, every hidden picture the
// preview comes to is shown swapped back in memory, as the peek shows one.
// Files are only read. The mode lives in its checkable action alone, so it
// ends with the window and is never stored; a band around the preview and
// the window's title say it is on.
class HiddenBrowsing : public QObject {
    Q_OBJECT
public:
    // `window` takes the action's key and carries `caption` as its title,
    // marked while the mode is on; the band lies in `preview`'s margin.
    HiddenBrowsing(QWidget* window, QWidget* preview, const QString& caption);

    QAction* action() const { return action_; }
    QWidget* edge() const { return edge_; }
    bool isOn() const;

signals:
    // The mode was turned on or off, and the band and title say so: what is
    // shown is to be shown afresh, as the mode now has it.
    void modeChanged();

private:
    void markMode(bool on);

    QWidget* window_;
    QString caption_;
    QAction* action_;
    QWidget* edge_;
};

} // namespace vexilo
