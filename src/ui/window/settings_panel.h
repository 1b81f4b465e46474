#pragma once

#include "core/preview/page_picture.h"

#include <QFrame>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace vexilo {

class SpinEdit;

// The settings panel over the file browser: the zoom percentages and their
// check boxes, the ask-before-deleting box and the three command buttons,
// whose commands the window holds.
class SettingsPanel : public QFrame {
    Q_OBJECT
public:
    explicit SettingsPanel(QWidget* parent);

    QLabel* horizontalZoomLabel() const { return horizontalZoomLabel_; }
    QLabel* verticalZoomLabel() const { return verticalZoomLabel_; }
    SpinEdit* horizontalZoom() const { return horizontalZoom_; }
    SpinEdit* verticalZoom() const { return verticalZoom_; }
    QCheckBox* keepAspectRatio() const { return keepAspectRatio_; }
    QCheckBox* pageWidth() const { return pageWidth_; }
    QCheckBox* confirmDeletion() const { return confirmDeletion_; }
    QToolButton* padlockButton() const { return padlockButton_; }
    QToolButton* openFolderButton() const { return openFolderButton_; }
    QToolButton* deleteButton() const { return deleteButton_; }
    // The design's hidden text box (Memo1): it only keeps the text the design gives it.
    QPlainTextEdit* hiddenDesignText() const { return hiddenDesignText_; }

    // The zoom settings as they stand.
    PageZoom zoom() const;

    // What the design's handlers did (the window's design table names them).
    void verticalFollowsHorizontal();
    void horizontalFollowsVertical();
    void matchVerticalToHorizontal();

private:

    QLabel* horizontalZoomLabel_;
    QLabel* verticalZoomLabel_;
    SpinEdit* horizontalZoom_;
    SpinEdit* verticalZoom_;
    QCheckBox* keepAspectRatio_;
    QCheckBox* pageWidth_;
    QCheckBox* confirmDeletion_;
    QToolButton* padlockButton_;
    QToolButton* openFolderButton_;
    QToolButton* deleteButton_;
    QPlainTextEdit* hiddenDesignText_;
};

} // namespace vexilo
