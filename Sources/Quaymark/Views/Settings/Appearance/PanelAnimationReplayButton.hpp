#pragma once

#include <QAbstractButton>

namespace quaymark {

// The play button beside a reveal-animation picker: a filled 12-point play triangle in the link colour,
// centred in a 28 x 28 frame that is all hit area, with the "Play Animation" tip.
class PanelAnimationReplayButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit PanelAnimationReplayButton(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {28, 28}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

} // namespace quaymark
