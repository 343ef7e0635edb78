#pragma once

#include <QWidget>

namespace quaymark {

class QuaymarkGlassToneView;

// The frosted surface small floating elements of the panel (the new-item button and its choices,
// the player card) put behind their content, clipped by them to their own shape: the popover
// material at 0.99 opacity with the glass tone above it, both filling the surface. Built once;
// the tint follows appearance changes by itself.
class PanelSurfaceBackground : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaterialOpacity = 0.99;

    explicit PanelSurfaceBackground(QWidget* parent = nullptr);

    QWidget* materialView() const { return m_material; }
    QuaymarkGlassToneView* toneView() const { return m_tone; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_material;
    QuaymarkGlassToneView* m_tone;
};

} // namespace quaymark
