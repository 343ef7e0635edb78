#pragma once

#include <QWidget>

namespace quaymark {

// The tone layer over a glass material: the current appearance's tint (QuaymarkGlassMaterial::tone),
// repainted when the appearance changes, never taking a click.
class QuaymarkGlassToneView : public QWidget {
    Q_OBJECT
public:
    explicit QuaymarkGlassToneView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quaymark
