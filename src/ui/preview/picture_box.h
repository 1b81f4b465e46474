#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

namespace vexilo {

// The picture box: draws its picture at natural size, or scaled to its bounds
// when stretch is on. With auto-size on, loading a picture that has an area
// gives the box the picture's natural size.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // `stretched`, when given, is stretchedCopy of the picture for where it
    // is placed next; it is drawn then instead of being made afresh.
    void setPicture(const QImage& picture, const QImage& stretched = {});
    const QImage& picture() const { return picture_; }
    // The stretched copy painted last; kept until the size or picture changes,
    // so a repaint does not scale the whole picture again.
    const QImage& cachedScaledCopy() const { return scaled_; }

    void setStretch(bool on);
    bool stretch() const { return stretch_; }
    void setAutoSize(bool on);
    bool autoSize() const { return autoSize_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize deviceSize() const;
    const QImage& scaledCopy();

    QImage picture_;
    QImage scaled_;
    bool stretch_ = false;
    bool autoSize_ = false;
};

} // namespace vexilo
