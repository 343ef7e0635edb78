#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace quaymark {

class DrawerFilledButton;

// The strip that stands in for a destructive button once it was pressed: a narrow cancel button
// with a cross, then a red button that carries the question and acts. It keeps no state and never
// hides itself; each press calls its action once. Takes its ideal size and never takes focus.
class TrashInlineConfirmation : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;
    static constexpr double kCornerRadius = 7;
    static constexpr double kCancelSymbolSize = 11;
    static constexpr double kCancelFillOpacity = 0.06;
    static constexpr double kConfirmFillOpacity = 0.14;
    static constexpr int kConfirmPadding = 12;

    TrashInlineConfirmation(QString label, double height, double fontSize, std::function<void()> cancel,
                            std::function<void()> confirm, QWidget* parent = nullptr);

    // The confirm label's size for a base font size: one less, never under 9.
    static double labelFontSize(double fontSize) { return std::max(fontSize - 1, 9.0); }
    static QSize cancelSize(double height);

    DrawerFilledButton* cancelButton() const { return m_cancel; }
    DrawerFilledButton* confirmButton() const { return m_confirm; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    DrawerFilledButton* m_cancel;
    DrawerFilledButton* m_confirm;
};

} // namespace quaymark
