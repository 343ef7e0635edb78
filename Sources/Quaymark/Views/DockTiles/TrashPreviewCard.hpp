#pragma once

#include "Models/Trash/TrashInfo.hpp"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace quaymark {

// The Trash's card in its hover drawer: how many items it holds and their size, beside a picture;
// a click anywhere on it runs `activate` (the caller opens the Trash).
class TrashPreviewCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr double height = 150;
    static constexpr double cornerRadius = 10;
    static constexpr double horizontalPadding = 20;
    static constexpr double graphicWidth = 62;
    static constexpr double graphicHeight = 72;
    static constexpr double spacing = 14;
    static constexpr double hoveredFill = 0.045;
    static constexpr double restingFill = 0.02;
    static constexpr double hoveredBorder = 0.22;
    static constexpr double restingBorder = 0.12;

    TrashPreviewCard(TrashInfo info, double width, std::function<void()> activate, QWidget* parent = nullptr);

    const TrashInfo& info() const { return m_info; }
    bool isHovered() const { return m_hovered; }
    double fillOpacity() const { return m_hovered ? hoveredFill : restingFill; }
    double borderOpacity() const { return m_hovered ? hoveredBorder : restingBorder; }

    // "%d Items" in the interface's language; the size line only when the Trash holds something.
    static QString countText(const TrashInfo& info);
    static std::optional<QString> sizeText(const TrashInfo& info);
    // The picture: "sparkles" for an empty Trash, the paper ball for a full one, else "trash".
    enum class Graphic { sparkles, paperBall, trash };
    static Graphic graphic(const TrashInfo& info, bool hasPaperBall);
    // "TrashPaperBall.png" of the resources, read once; none when it is missing.
    static const std::optional<QImage>& paperBall();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TrashInfo m_info;
    double m_width;
    std::function<void()> m_activate;
    bool m_hovered = false;
    bool m_pressed = false;
};

} // namespace quaymark
