#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace quaymark {

// The application-style icons of the utility drawers (players, volumes): a 128-point backdrop
// with a gradient-tinted glyph on it.
namespace QuickUtilityIcon {

inline constexpr int canvasSide = 128;

// The backdrop is the resource "TrashBackdrop.icns" when the program has it, else a light rounded
// square drawn here. None when the glyph is unknown.
std::optional<QImage> make(const QString& symbol, const QColor& top, const QColor& bottom, double offsetX,
                           double glyphScale, double gradientAngle);

} // namespace QuickUtilityIcon

// The small icon at the start of a drawer's title row: the image at 22 points, clipped to a
// rounded square, in a 26-point frame; nothing for no image. Hidden from accessibility.
class DrawerTitleIcon final : public QWidget {
    Q_OBJECT
public:
    explicit DrawerTitleIcon(std::optional<QImage> image, QWidget* parent = nullptr);
    const std::optional<QImage>& image() const { return m_image; }
    QSize sizeHint() const override { return {26, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> m_image;
};

} // namespace quaymark
