#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace quaymark {

// The inspector's drawn buttons: action buttons (title and icon, title alone or icon alone as the
// width allows), the halves of the Open split button and the small icon buttons beside names,
// paths and rows. Colours follow the theme; the label turns red under the pointer when the
// button is destructive.
class FinderDrawerPreviewButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { action, primaryAction, iconOnlyAction, splitMain, splitMenu, inlineIcon };
    enum class Shown { titleAndIcon, title, icon };

    FinderDrawerPreviewButton(Kind kind, const QString& title, const QString& symbol, double fontSize, QWidget* parent = nullptr);

    void setDestructive(bool destructive) { m_destructive = destructive; update(); }
    bool isDestructive() const { return m_destructive; }
    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    Kind kind() const { return m_kind; }
    // What the button shows at its current width.
    Shown shown() const;
    // The label's colour now (red while a destructive button is under the pointer).
    QColor labelColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QSize contentSize(Shown shown) const;
    QMargins padding() const;
    int iconSize() const;

    Kind m_kind;
    QString m_symbol;
    double m_fontSize;
    bool m_destructive = false;
    bool m_hovered = false;
};

} // namespace quaymark
