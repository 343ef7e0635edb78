#include "Views/Panel/PanelSurfaceBackground.hpp"

#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkGlassEffectView.hpp"
#include "Support/Style/QuaymarkGlassToneView.hpp"

#include <QPainter>

namespace quaymark {

namespace {
// The popover material, behind the window, always active.
class PanelSurfaceMaterial final : public QWidget {
public:
    explicit PanelSurfaceMaterial(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        QuaymarkThemeBinding::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(PanelSurfaceBackground::kMaterialOpacity);
        painter.fillRect(rect(), QuaymarkGlassMaterial::fill(QuaymarkGlassMaterial::Kind::popover,
                                                             QuaymarkAppearance::shared().environment()));
    }
};
} // namespace

PanelSurfaceBackground::PanelSurfaceBackground(QWidget* parent)
    : QWidget(parent), m_material(new PanelSurfaceMaterial(this)), m_tone(new QuaymarkGlassToneView(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_material->setGeometry(rect());
    m_tone->setGeometry(rect());
    m_tone->raise();
}

void PanelSurfaceBackground::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_material->setGeometry(rect());
    m_tone->setGeometry(rect());
}

} // namespace quaymark
