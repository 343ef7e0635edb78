#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace quaymark {

class DrawerFilledButton;
class FadingSingleLineTitle;

// The card a quick tool shows in place of its content while it needs a permission: a header with
// the caller's small icon and the title, a hairline, and centred below an optional large picture,
// the message and one "Enable" button that runs the caller's action. It knows nothing about
// permissions and keeps no state; the caller replaces it when its condition ends.
class QuickToolPermissionView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 52;
    static constexpr int kHeaderSpacing = 8;
    static constexpr int kHeaderLeading = 10;
    static constexpr int kHeaderTrailing = 12;
    static constexpr double kDividerOpacity = 0.08;
    static constexpr int kBodySpacing = 14;
    static constexpr int kBodySideMargin = 28;
    static constexpr int kLargeIconSide = 72;
    static constexpr double kLargeIconRadius = 15.84;
    static constexpr int kButtonHorizontalPadding = 18;
    static constexpr int kButtonVerticalPadding = 6;
    static constexpr int kButtonExtraSpace = 4;
    static constexpr double kButtonFillOpacity = 0.08;

    // `icon` becomes the card's child.
    QuickToolPermissionView(QString title, QString message, std::optional<QImage> largeIcon, double panelFontSize,
                            QWidget* icon, std::function<void()> action, QWidget* parent = nullptr);

    static double titleFontSize(double panelFontSize) { return std::max(panelFontSize + 4, 12.0); }
    // The message and the button.
    static double bodyFontSize(double panelFontSize) { return std::max(panelFontSize - 1, 9.0); }
    // Where a picture of that size is drawn in the 72-point frame: fitted, aspect kept, centred.
    static QRectF largeIconRect(const QSizeF& imageSize);

    QWidget* header() const { return m_header; }
    QWidget* headerIcon() const { return m_icon; }
    FadingSingleLineTitle* titleView() const { return m_title; }
    QWidget* divider() const { return m_divider; }
    QWidget* body() const { return m_body; }
    // None without a large icon.
    QWidget* largeIconView() const { return m_largeIcon; }
    QLabel* messageLabel() const { return m_message; }
    DrawerFilledButton* enableButton() const { return m_button; }

private:
    QWidget* m_header = nullptr;
    QWidget* m_icon = nullptr;
    FadingSingleLineTitle* m_title = nullptr;
    QWidget* m_divider = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_largeIcon = nullptr;
    QLabel* m_message = nullptr;
    DrawerFilledButton* m_button = nullptr;
};

} // namespace quaymark
