#pragma once

#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QWidget>

#include <optional>

namespace quaymark {

// A line icon as a widget: pointSize x pointSize, tinted with a palette colour or, without one,
// the widget's text colour (like a template symbol image). Unknown names show the placeholder.
class QuaymarkSymbolView : public QWidget {
    Q_OBJECT
public:
    explicit QuaymarkSymbolView(const QString& symbolName = {}, double pointSize = 16, QWidget* parent = nullptr);

    QString symbolName() const { return m_symbolName; }
    void setSymbolName(const QString& name);
    double pointSize() const { return m_pointSize; }
    void setPointSize(double pointSize);
    void setColor(std::optional<QuaymarkThemeColor> color);
    // The colour the icon is drawn in now.
    QColor effectiveColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbolName;
    double m_pointSize;
    std::optional<QuaymarkThemeColor> m_color;
};

} // namespace quaymark
