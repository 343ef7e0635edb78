#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace quaymark {

class QuaymarkSymbolView;

// The tinted card above the permission rows that says what a waiting feature needs: the lock
// symbol, the text (wrapping, never cut), spanning the page's width. Its colours follow the
// appearance at each paint. Knows nothing of flows.
class PermissionFlowGuidanceCard final : public QWidget {
    Q_OBJECT
public:
    explicit PermissionFlowGuidanceCard(const QString& text, QWidget* parent = nullptr);

    QString text() const;
    QLabel* textLabel() const { return m_text; }
    QuaymarkSymbolView* symbol() const { return m_symbol; }

    struct Colors {
        QColor title;
        QColor fill;
        QColor border;
    };
    // The card's colours in the light or dark appearance.
    static Colors colors(bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QuaymarkSymbolView* m_symbol;
    QLabel* m_text;
};

} // namespace quaymark
