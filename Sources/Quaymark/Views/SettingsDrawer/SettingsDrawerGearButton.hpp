#pragma once

#include <QAbstractButton>

namespace quaymark {

// The small round gear of a settings-drawer tile: a 24 x 24 circle of the text colour at 6 %
// under an 11-point gear at 72 %, pressed only inside the circle.
class SettingsDrawerGearButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 24;
    static constexpr double kGlyphPointSize = 11;

    SettingsDrawerGearButton(const QString& accessibleLabel, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};

} // namespace quaymark
