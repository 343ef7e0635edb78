#pragma once

#include <QAbstractButton>

namespace quaymark {

// A plain button drawn in the link colour: a text and a symbol (after or before it, or alone),
// with padding and, optionally, a faint capsule behind it that is also the hit area. Takes no
// keyboard focus.
class PermissionLinkButton final : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QString text;
        double textSize = 13;
        int textWeight = 500;
        QString symbol;
        double symbolSize = 10;
        bool symbolLeads = false;
        int horizontalPadding = 4;
        int verticalPadding = 4;
        bool capsule = false;
        QSize fixedSize; // empty: from the content
    };
    explicit PermissionLinkButton(Look look, QWidget* parent = nullptr);

    const Look& look() const { return m_look; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;
    Look m_look;
};

} // namespace quaymark
