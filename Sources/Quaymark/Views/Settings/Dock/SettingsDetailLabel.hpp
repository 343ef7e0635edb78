#pragma once

#include <QLabel>

namespace quaymark {

// A row's wrapped detail text in the secondary colour, as wide as the row lets it be. It asks
// for the height its lines need at its current width, so a row inside a resizing scroll column
// grows instead of clipping them.
class SettingsDetailLabel final : public QLabel {
    Q_OBJECT
public:
    explicit SettingsDetailLabel(const QString& text, QWidget* parent = nullptr);

    // Wider than any row, so a left-aligned layout slot gives it the whole width it has.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace quaymark
