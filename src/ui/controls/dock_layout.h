#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace vexilo {

enum class Dock { Top, Bottom, Left, Right, Client };

// Docks child widgets to the edges of their parent, in the order they were
// added, and gives what is left to the client-docked ones; re-applied whenever
// the parent is resized, so a maximised window grows the client areas.
class DockLayout : public QObject {
    Q_OBJECT
public:
    DockLayout(QWidget* parent, QMargins margins);

    void dock(QWidget* child, Dock side);
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> widget;
        Dock side;
    };
    QWidget* parent_;
    QMargins margins_;
    std::vector<Entry> entries_;
};

} // namespace vexilo
