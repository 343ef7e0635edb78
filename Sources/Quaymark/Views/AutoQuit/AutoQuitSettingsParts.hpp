#pragma once

#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QAbstractButton>
#include <QFont>
#include <QWidget>

class QLabel;

namespace quaymark {

// Small widgets the auto-quit settings views share.

// A label in the system font at `size` points, on one line, elided at the end when narrow.
QLabel* autoQuitTextLabel(const QString& text, double size, QFont::Weight weight, bool secondary,
                          QWidget* parent = nullptr);
// Gives a label made above another theme colour, resolved as it paints.
void setAutoQuitTextColor(QLabel* label, const QuaymarkThemeColor& color);

// A plain button showing a symbol in a fixed frame; an optional filled circle behind it.
class AutoQuitSymbolButton final : public QAbstractButton {
    Q_OBJECT
public:
    AutoQuitSymbolButton(QString symbol, double pointSize, QSize frame, QWidget* parent = nullptr);
    const QString& symbol() const { return m_symbol; }
    void setSymbol(QString symbol);
    // The primary colour at this opacity fills a circle behind the symbol; 0: none.
    void setCircleOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_pointSize;
    double m_circleOpacity = 0;
};

// A hairline along the widget's middle, inset at both ends, at an opacity of the separator colour.
class AutoQuitDivider final : public QWidget {
    Q_OBJECT
public:
    AutoQuitDivider(double leadingInset, double trailingInset, double opacity = 1.0, QWidget* parent = nullptr);
    double leadingInset() const { return m_leading; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_leading;
    double m_trailing;
    double m_opacity;
};

} // namespace quaymark
