#pragma once

#include "Persistence/QuaymarkSetting.hpp"

#include <QString>
#include <QWidget>

namespace quaymark {

// A notice of the panel: a card with a glyph, a title, a dismiss button and a wrapped message.
// Hidden until presented; presenting again replaces its texts.
class PanelNoticeCard : public QWidget {
    Q_OBJECT
public:
    explicit PanelNoticeCard(QString glyph, QWidget* parent = nullptr);

    // Shows the card with these (localised) texts.
    void presentMessage(const QString& title, const QString& message);
    void dismiss();

    const QString& title() const { return m_title; }
    const QString& message() const { return m_message; }
    QRectF dismissButtonFrame() const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // Shown or dismissed: the panel places the card again.
    void presentationChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double fontSize() const;
    double headerHeight() const;
    QRectF messageFrame(double width) const;

    QString m_glyph;
    QString m_title;
    QString m_message;
    QuaymarkSetting<double> m_panelFontSize{QStringLiteral("Quaymark.panelFontSize"), 14};
    bool m_hoversDismiss = false;
    bool m_pressedDismiss = false;
};

} // namespace quaymark
