#pragma once

#include "Layout/IconGridGeometry.hpp"
#include "Views/AppLibrary/ApplicationDrawerDocumentModel.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace quaymark::testing {

// A grid that lays its cells out as a plain icon grid and records what it was given.
class RecordingSectionGrid : public ApplicationDrawerSectionGrid {
public:
    ApplicationDrawerSectionGridConfiguration configuration;
    QList<ApplicationDrawerGridApp> items;
    std::optional<QString> activeID;
    int mouseDownResets = 0;
    int updates = 0;

    QWidget* widget() override { return nullptr; }
    void configure(const ApplicationDrawerSectionGridConfiguration& value) override { configuration = value; }
    void setActiveAppID(const std::optional<QString>& id) override { activeID = id; }
    ApplicationDrawerGridReorderFrames reorderFrames() const override
    {
        ApplicationDrawerGridReorderFrames frames;
        for (int i = 0; i < items.size(); ++i)
            frames.insert(items[i].app.id, rectForItem(i));
        return frames;
    }
    void updateApps(const QList<ApplicationDrawerGridApp>& shown, const QSet<QString>&,
                    const ApplicationDrawerGridReorderFrames&) override
    {
        items = shown;
        ++updates;
    }
    QList<ApplicationDrawerGridApp> apps() const override { return items; }
    QRectF rectForItem(int index) const override { return cellGeometry().cellFrame(index); }
    QRectF iconRect(const QRectF& cell) const override { return cell.adjusted(6, 6, -6, -6); }
    std::optional<int> itemIndex(QPointF point) const override
    {
        for (int i = 0; i < items.size(); ++i)
            if (rectForItem(i).contains(point))
                return i;
        return std::nullopt;
    }
    QImage dragImage(const LaunchpadAppInfo&) const override
    {
        QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::blue);
        return image;
    }
    void resetMouseDown() override { ++mouseDownResets; }

    QStringList ids() const
    {
        QStringList result;
        for (const auto& item : items)
            result << item.app.id;
        return result;
    }

protected:
    IconGridGeometry cellGeometry() const
    {
        return IconGridGeometry(std::max(configuration.columnCount, 1), configuration.itemWidth,
                                configuration.itemHeight, configuration.columnSpacing, configuration.rowSpacing);
    }
};

// The same grid as a widget that paints its cells and turns a press moved more than 3 points
// into a drag and a release in place into an open.
class PaintedSectionGrid final : public QWidget, public RecordingSectionGrid {
public:
    explicit PaintedSectionGrid(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }
    QWidget* widget() override { return this; }
    void updateApps(const QList<ApplicationDrawerGridApp>& shown, const QSet<QString>& removal,
                    const ApplicationDrawerGridReorderFrames& frames) override
    {
        RecordingSectionGrid::updateApps(shown, removal, frames);
        QWidget::update();
    }
    void resetMouseDown() override
    {
        RecordingSectionGrid::resetMouseDown();
        m_pressIndex.reset();
        m_dragStarted = false;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int i = 0; i < items.size(); ++i)
            if (items[i].app.id != activeID)
                painter.fillRect(iconRect(rectForItem(i)), Qt::darkGray);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        m_pressIndex = itemIndex(event->position());
        m_pressPoint = event->position();
        m_dragStarted = false;
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_pressIndex || m_dragStarted || !configuration.allowsDrag)
            return;
        const QPointF delta = event->position() - m_pressPoint;
        if (std::hypot(delta.x(), delta.y()) <= 3)
            return;
        m_dragStarted = true;
        if (configuration.beginDrag)
            configuration.beginDrag(items[*m_pressIndex].app, *m_pressIndex);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (m_pressIndex && !m_dragStarted && itemIndex(event->position()) == m_pressIndex && configuration.openApp)
            configuration.openApp(items[*m_pressIndex].app);
        m_pressIndex.reset();
    }

private:
    std::optional<int> m_pressIndex;
    QPointF m_pressPoint;
    bool m_dragStarted = false;
};

// The drawer's value with these sections in four columns of 50 × 60 cells, 10 and 5 points apart.
inline ApplicationDrawerAppListView drawerListValue(QList<ApplicationDrawerSection> sections)
{
    ApplicationDrawerAppListView list;
    list.sections = std::move(sections);
    list.itemWidth = 50;
    list.itemHeight = 60;
    list.gridWidth = 280;
    list.columnCount = 4;
    list.columnSpacing = 10;
    list.rowSpacing = 5;
    list.headerSpacing = 8;
    list.groupSpacing = 12;
    return list;
}

inline LaunchpadAppInfo drawerApp(const QString& id, const QString& path = {})
{
    LaunchpadAppInfo app;
    app.id = id;
    app.name = id.section(QLatin1Char(':'), -1);
    app.appURL = QUrl::fromLocalFile(path.isEmpty() ? QStringLiteral("/usr/share/applications/%1.desktop").arg(app.name) : path);
    return app;
}

} // namespace quaymark::testing
