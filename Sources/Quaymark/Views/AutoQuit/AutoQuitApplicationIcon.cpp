#include "Views/AutoQuit/AutoQuitApplicationIcon.hpp"

#include "Stores/AppState/AppState.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include "Platform/Workspace/Workspace.hpp"

#include <QPainter>

#include <cmath>

namespace quaymark {

AutoQuitApplicationIcon::AutoQuitApplicationIcon(IconSource source, std::optional<QUrl> bundleURL, double size,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_source(std::move(source))
    , m_bundleURL(std::move(bundleURL))
    , m_size(std::max(size, 1.0))
{
    setObjectName(QStringLiteral("autoQuitApplicationIcon"));
    setFixedSize(sizeHint());
    QuaymarkThemeBinding::repaintOnChange(this);
}

AutoQuitApplicationIcon::AutoQuitApplicationIcon(AppState& state, std::optional<QUrl> bundleURL, double size,
                                                 QWidget* parent)
    : AutoQuitApplicationIcon(workspaceIcons(state), std::move(bundleURL), size, parent)
{
}

AutoQuitApplicationIcon::IconSource AutoQuitApplicationIcon::workspaceIcons(AppState& state)
{
    return [workspace = state.workspace()](const QString& path) {
        // The workspace keeps the icons it has drawn: a second view of the same path reads memory.
        return workspace && !path.isEmpty() ? workspace->icon(path) : QImage();
    };
}

void AutoQuitApplicationIcon::setBundleURL(std::optional<QUrl> bundleURL)
{
    if (bundleURL == m_bundleURL)
        return;
    m_bundleURL = std::move(bundleURL);
    // Before the view has shown, its first appearance loads the icon.
    if (m_appeared)
        loadIcon();
}

void AutoQuitApplicationIcon::loadIcon()
{
    m_icon.reset();
    if (m_bundleURL && m_source) {
        const QString path = m_bundleURL->isLocalFile() ? m_bundleURL->toLocalFile() : m_bundleURL->path();
        if (QImage image = m_source(path); !image.isNull())
            m_icon = std::move(image);
    }
    update();
}

QRectF AutoQuitApplicationIcon::placeholderFrame() const
{
    return QRectF(0, 0, m_size, m_size).adjusted(kPlaceholderInset, kPlaceholderInset, -kPlaceholderInset, -kPlaceholderInset);
}

QSize AutoQuitApplicationIcon::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void AutoQuitApplicationIcon::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    loadIcon();
}

void AutoQuitApplicationIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_icon) {
        // Scaled to fit, proportions kept, centred in the square.
        QSizeF fitted = m_icon->deviceIndependentSize();
        fitted.scale(QSizeF(m_size, m_size), Qt::KeepAspectRatio);
        const QRectF target((m_size - fitted.width()) / 2, (m_size - fitted.height()) / 2, fitted.width(), fitted.height());
        painter.drawImage(target, *m_icon);
        return;
    }
    const QRectF frame = placeholderFrame();
    const QPixmap symbol = QuaymarkIcons::pixmap(QStringLiteral("app"), frame.width(),
                                                             QuaymarkThemeColors::secondaryText().resolve(), devicePixelRatioF());
    painter.drawPixmap(frame, symbol, QRectF(QPointF(0, 0), symbol.size()));
}

} // namespace quaymark
