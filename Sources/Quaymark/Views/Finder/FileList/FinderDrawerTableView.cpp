#include "Views/Finder/FileList/FinderDrawerTableView.hpp"

#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Finder/FileList/FinderDrawerFileDropRules.hpp"
#include "Views/Finder/FileList/FinderDrawerMimeTypeIcon.hpp"
#include "Models/DisplayedFileName.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetricsF>
#include <QIcon>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

QColor finderTableAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

void finderFillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

QString finderRowImageKey(const FinderDrawerFileItem& item)
{
    return item.id + u'\n' + QString::number(item.modifiedAt ? item.modifiedAt->toMSecsSinceEpoch() : 0) + u'\n' +
           (item.isDirectory ? u'd' : u'f');
}

// The MIME type's theme icon from the name alone (no file is read), its generic icon next.
QImage finderThemeIcon(const FinderDrawerFileItem& item, int pixelSize, QCache<QString, QImage>& cache)
{
    // Names with one suffix share one lookup of the MIME database.
    const qsizetype dot = item.name.lastIndexOf(u'.');
    const QString nameKey = (item.isDirectory ? QStringLiteral("/") : dot > 0 ? item.name.mid(dot).toLower() : item.name) +
                            u'@' + QString::number(pixelSize);
    if (const QImage* cached = cache.object(nameKey))
        return *cached;
    const QMimeType type = FinderDrawerMimeTypeIcon::typeForName(item.name, item.isDirectory);
    const QString key = type.name() + u'@' + QString::number(pixelSize);
    if (const QImage* cached = cache.object(key)) {
        cache.insert(nameKey, new QImage(*cached));
        return *cached;
    }
    QIcon icon = FinderDrawerMimeTypeIcon::icon(type);
    if (icon.isNull())
        icon = QuaymarkIcons::icon(item.isDirectory ? QStringLiteral("folder") : QStringLiteral("doc"), pixelSize,
                                   QuaymarkSystemColors::secondaryLabel().resolve());
    QImage image = icon.pixmap(pixelSize, pixelSize).toImage();
    cache.insert(key, new QImage(image));
    cache.insert(nameKey, new QImage(image));
    return image;
}

} // namespace

FinderDrawerTableView::FinderDrawerTableView(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_rules(*this)
    , m_icons(kMaximumIconCacheEntries)
    , m_thumbnails(kMaximumThumbnailCacheEntries)
{
    setObjectName(QStringLiteral("finderDrawerFileTable"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    m_rowTops.push_back(0);
    startDrag = [this](QMimeData* mime) {
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        // Other programs are offered a copy only; the list's own drops choose for themselves.
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    };
    m_rules.handler.cancelHoverPreview = [this] {
        if (eventHandler)
            eventHandler->cancelHoverPreview();
    };
    m_rules.handler.primaryClick = [this](int row, Qt::KeyboardModifiers modifiers) {
        if (eventHandler)
            eventHandler->primaryClick(row, modifiers);
    };
    m_rules.handler.doubleClick = [this] {
        if (eventHandler)
            eventHandler->doubleClick();
    };
    m_rules.handler.selectionDidChange = [this] {
        if (eventHandler)
            eventHandler->selectionDidChange();
    };
    m_rules.handler.finishedTracking = [this] {
        if (eventHandler)
            eventHandler->finishedTracking();
    };
    m_rules.handler.beginFileDrag = [this] { beginFileDrag(); };
    m_rules.handler.redraw = [this] { viewport()->update(); };
}

FinderDrawerTableView::~FinderDrawerTableView()
{
    *m_alive = false;
}

void FinderDrawerTableView::setRows(QList<FinderDrawerFileListRow> rows)
{
    m_rows = std::move(rows);
    m_rowTops.assign(1, 0);
    m_rowTops.reserve(size_t(m_rows.size()) + 1);
    double top = 0;
    for (const FinderDrawerFileListRow& row : m_rows) {
        top += row.isGroup() ? FinderDrawerFileListRows::kGroupRowHeight : FinderDrawerFileListRows::kItemRowHeight;
        m_rowTops.push_back(top);
    }
    if (m_dropTargetRow && *m_dropTargetRow >= rowCount())
        m_dropTargetRow.reset();
    if (m_renamingRow && *m_renamingRow >= rowCount())
        m_renamingRow.reset();
    m_rules.rowsReloaded();
    updateScrollRange();
    viewport()->update();
}

void FinderDrawerTableView::setCellStyle(double fontSize, QHash<QString, QList<int>> labelNumbersByItem)
{
    m_fontSize = std::max(fontSize, FinderDrawerFileCellLayout::kMinimumFontSize);
    m_labelNumbers = std::move(labelNumbersByItem);
    viewport()->update();
}

void FinderDrawerTableView::setDensity(RunningChildListDensity density)
{
    const double spacing = density == RunningChildListDensity::spacious ? 8 : 7;
    if (spacing == m_itemSpacing)
        return;
    m_itemSpacing = spacing;
    viewport()->update();
}

double FinderDrawerTableView::contentHeight() const
{
    return m_rowTops.back();
}

QPointF FinderDrawerTableView::tablePoint(const QPointF& viewportPoint) const
{
    return viewportPoint + QPointF(0, verticalScrollBar()->value());
}

int FinderDrawerTableView::rowAt(const QPointF& point) const
{
    if (point.y() < 0 || point.y() >= contentHeight() || point.x() < 0 || point.x() >= viewport()->width())
        return -1;
    const auto next = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), point.y());
    return int(next - m_rowTops.begin()) - 1;
}

QRectF FinderDrawerTableView::rowRect(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return QRectF(0, m_rowTops[size_t(row)], viewport()->width(), m_rowTops[size_t(row) + 1] - m_rowTops[size_t(row)]);
}

QRectF FinderDrawerTableView::visibleRect() const
{
    return QRectF(0, verticalScrollBar()->value(), viewport()->width(), viewport()->height());
}

QFont FinderDrawerTableView::titleFont() const
{
    return QuaymarkFont::system(m_fontSize);
}

bool FinderDrawerTableView::isFileDragPoint(int row, const QPointF& point) const
{
    const FinderDrawerFileItem* item = FinderDrawerFileListRows::itemAt(m_rows, row);
    if (!item || m_renamingRow == row)
        return false;
    const QRectF rect = rowRect(row);
    const QFontMetricsF metrics(titleFont());
    const QSizeF title(metrics.horizontalAdvance(item->name), metrics.height());
    const auto layout = FinderDrawerFileCellLayout::make(rect.size(), item->isDirectory, 0, title);
    return layout.fileDragArea(title.width()).contains(point - rect.topLeft());
}

FinderDrawerRowSet FinderDrawerTableView::selectable(const FinderDrawerRowSet& proposal) const
{
    return FinderDrawerFileListRows::selectable(m_rows, proposal);
}

QRect FinderDrawerTableView::visualRowRect(int row) const
{
    return rowRect(row).translated(0, -verticalScrollBar()->value()).toAlignedRect();
}

QRect FinderDrawerTableView::titleRect(int row) const
{
    const FinderDrawerFileItem* item = FinderDrawerFileListRows::itemAt(m_rows, row);
    if (!item)
        return {};
    const QRectF rect = rowRect(row);
    const QFontMetricsF metrics(titleFont());
    const auto layout = FinderDrawerFileCellLayout::make(rect.size(), item->isDirectory, 0,
                                                         QSizeF(metrics.horizontalAdvance(item->name), metrics.height()));
    return layout.title.translated(rect.topLeft() - QPointF(0, verticalScrollBar()->value())).toAlignedRect();
}

void FinderDrawerTableView::scrollRowToVisible(int row)
{
    const QRectF rect = rowRect(row);
    if (rect.isNull())
        return;
    QScrollBar* bar = verticalScrollBar();
    if (rect.top() < bar->value())
        bar->setValue(int(std::floor(rect.top())));
    else if (rect.bottom() > bar->value() + viewport()->height())
        bar->setValue(int(std::ceil(rect.bottom() - viewport()->height())));
}

void FinderDrawerTableView::updateRow(int row)
{
    if (row >= 0 && row < rowCount())
        viewport()->update(visualRowRect(row));
}

void FinderDrawerTableView::setHoveredRow(int row)
{
    if (row == m_hoveredRow)
        return;
    updateRow(m_hoveredRow);
    m_hoveredRow = row;
    updateRow(row);
    if (eventHandler)
        eventHandler->hoveredRowDidChange(row);
}

void FinderDrawerTableView::cancelHoverForScrolling()
{
    setHoveredRow(-1);
    if (eventHandler)
        eventHandler->cancelHoverPreview();
}

void FinderDrawerTableView::setDropTargetRow(std::optional<int> row)
{
    if (row == m_dropTargetRow)
        return;
    if (m_dropTargetRow)
        updateRow(*m_dropTargetRow);
    m_dropTargetRow = row;
    if (row)
        updateRow(*row);
}

void FinderDrawerTableView::setRenamingRow(std::optional<int> row)
{
    if (m_renamingRow)
        updateRow(*m_renamingRow);
    m_renamingRow = row;
    if (row)
        updateRow(*row);
}

QList<std::pair<int, int>> FinderDrawerTableView::contiguousSelectionRanges(const FinderDrawerRowSet& selection,
                                                                            int rowCount, std::optional<int> excluded)
{
    QList<std::pair<int, int>> runs;
    std::optional<std::pair<int, int>> current;
    for (int row : selection) {
        if (row < 0 || row >= rowCount)
            continue;
        if (row == excluded) {
            if (current)
                runs.append(*current);
            current.reset();
            continue;
        }
        if (current && row == current->second) {
            current->second = row + 1;
            continue;
        }
        if (current)
            runs.append(*current);
        current = std::pair{row, row + 1};
    }
    if (current)
        runs.append(*current);
    return runs;
}

QRectF FinderDrawerTableView::rowBand(int row) const
{
    const double vertical = m_itemSpacing * 0.5 - 2.5;
    return rowRect(row).adjusted(7, vertical, -7, -vertical);
}

void FinderDrawerTableView::updateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, int(std::ceil(contentHeight())) - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(int(FinderDrawerFileListRows::kItemRowHeight));
    horizontalScrollBar()->setRange(0, 0);
}

void FinderDrawerTableView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

QImage FinderDrawerTableView::rowImage(const FinderDrawerFileItem& item)
{
    const QString key = finderRowImageKey(item);
    if (thumbnailProvider && !item.isDirectory && !item.isAlias) {
        if (const QImage* thumbnail = m_thumbnails.object(key))
            return *thumbnail;
        if (!m_pendingThumbnails.contains(key) && m_pendingThumbnails.size() < kMaximumPendingThumbnails) {
            m_pendingThumbnails.insert(key);
            thumbnailProvider(item, QSize(kIconPixelSize, kIconPixelSize), [this, alive = std::weak_ptr<bool>(m_alive), key](QImage image) {
                if (alive.expired())
                    return;
                QMetaObject::invokeMethod(this, [this, key, image = std::move(image)] {
                    m_pendingThumbnails.remove(key);
                    if (image.isNull())
                        return;
                    m_thumbnails.insert(key, new QImage(image));
                    viewport()->update();
                }, Qt::QueuedConnection);
            });
        }
    }
    if (!iconProvider)
        return finderThemeIcon(item, kIconPixelSize, m_icons);
    if (const QImage* icon = m_icons.object(key))
        return *icon;
    QImage icon = iconProvider(item, kIconPixelSize);
    m_icons.insert(key, new QImage(icon));
    return icon;
}

void FinderDrawerTableView::paintItem(QPainter& painter, const QRectF& rect, const FinderDrawerFileItem& item, bool selected)
{
    QList<int> dots = FinderDrawerFileCellLayout::dotLabels(m_labelNumbers.value(item.id));
    QList<QColor> colors;
    for (int label : dots) {
        const QColor color = labelColor ? labelColor(label) : QColor();
        if (color.isValid())
            colors.append(color);
    }
    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    const QString title = displayedFileName(item.name);
    const auto layout = FinderDrawerFileCellLayout::make(rect.size(), item.isDirectory, int(colors.size()),
                                                         QSizeF(metrics.horizontalAdvance(title), metrics.height()));
    painter.save();
    painter.translate(rect.topLeft());
    const QImage icon = rowImage(item);
    if (!icon.isNull()) {
        const QSizeF size = QSizeF(icon.size()).scaled(layout.icon.size(), Qt::KeepAspectRatio);
        const QRectF target(layout.icon.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.drawImage(target, icon);
    }
    const QColor selectionText = QuaymarkThemeColors::selectionTextNSColor().resolve();
    if (selected) {
        painter.setPen(QPen(selectionText, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(layout.outline.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    if (m_renamingRow != rowAt(rect.center()) && layout.title.width() > 0) {
        QColor ink = selected ? selectionText : QuaymarkSystemColors::label().resolve();
        if (item.isHidden)
            ink = finderTableAlpha(ink, FinderDrawerFileCellLayout::kHiddenTitleAlpha);
        QLinearGradient fade(layout.title.topLeft(), layout.title.topRight());
        fade.setColorAt(0, ink);
        fade.setColorAt(FinderDrawerFileCellLayout::kTitleFadeStart, ink);
        fade.setColorAt(1, finderTableAlpha(ink, 0));
        painter.setFont(font);
        painter.setPen(QPen(QBrush(fade), 1));
        painter.setClipRect(layout.title);
        painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
        painter.setClipping(false);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    for (qsizetype i = 0; i < colors.size() && i < layout.dots.size(); ++i) {
        painter.setPen(QPen(QColor(255, 255, 255, 115), 0.6));
        painter.setBrush(colors.at(i));
        painter.drawEllipse(layout.dots.at(i));
    }
    if (item.isDirectory) {
        painter.setFont(QuaymarkFont::system(15));
        painter.setPen(QuaymarkSystemColors::tertiaryLabel().resolve());
        painter.drawText(layout.chevron.adjusted(-4, 0, 0, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("\u203A"));
    }
    painter.restore();
}

void FinderDrawerTableView::paintGroup(QPainter& painter, const QRectF& rect, const QString& title)
{
    const QFont font = QuaymarkFont::system(11, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QRectF text(rect.left() + 12, rect.bottom() - 5 - metrics.height(), std::max(rect.width() - 24, 0.0), metrics.height());
    painter.setFont(font);
    painter.setPen(QuaymarkSystemColors::secondaryLabel().resolve());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(title, Qt::ElideRight, text.width()));
}

void FinderDrawerTableView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const double offset = verticalScrollBar()->value();
    painter.translate(0, -offset);
    const QRectF clip = QRectF(event->rect()).translated(0, offset);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor label = QuaymarkSystemColors::label().resolve();
    const QColor accent = QuaymarkThemeColors::controlAccentNSColor().resolve();
    const FinderDrawerRowSet& selection = m_rules.selection();
    const auto inRange = [this](std::optional<int> row) { return row && *row >= 0 && *row < rowCount(); };
    if (inRange(m_hoveredRow) && !selection.contains(m_hoveredRow)) {
        const QRectF band = rowBand(m_hoveredRow);
        if (band.intersects(clip))
            finderFillRounded(painter, band, 5, finderTableAlpha(label, 0.06));
    }
    if (inRange(m_renamingRow) && selection.contains(*m_renamingRow)) {
        const QRectF rect = rowRect(*m_renamingRow).adjusted(5, 3, -5, -3);
        if (rect.intersects(clip))
            finderFillRounded(painter, rect, 6, finderTableAlpha(accent, 0.055));
    }
    for (const auto& [first, end] : contiguousSelectionRanges(selection, rowCount(), m_renamingRow)) {
        const QRectF rect = rowBand(first).united(rowBand(end - 1));
        if (!rect.intersects(clip))
            continue;
        finderFillRounded(painter, rect, 5, finderTableAlpha(label, 0.035));
        for (int row = first + 1; row < end; ++row) {
            const double y = rowRect(row).top();
            painter.fillRect(QRectF(rect.left() + 38, y, std::max(rect.width() - 45, 0.0), 1), finderTableAlpha(label, 0.08));
        }
    }
    if (inRange(m_dropTargetRow)) {
        const QRectF rect = rowRect(*m_dropTargetRow).adjusted(4, 2, -4, -2);
        if (rect.intersects(clip)) {
            finderFillRounded(painter, rect, 6, finderTableAlpha(accent, 0.18));
            painter.setPen(QPen(finderTableAlpha(accent, 0.55), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int first = std::max(rowAt(QPointF(0, clip.top())), 0);
    for (int row = first; row < rowCount(); ++row) {
        const QRectF rect = rowRect(row);
        if (rect.top() > clip.bottom())
            break;
        const FinderDrawerFileListRow& entry = m_rows.at(row);
        if (entry.isGroup())
            paintGroup(painter, rect, entry.title);
        else
            paintItem(painter, rect, entry.item, selection.contains(row));
    }
}

void FinderDrawerTableView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        if (eventHandler)
            eventHandler->cancelHoverPreview();
        event->accept();
        return;
    }
    m_pressClickCount = 1;
    m_rules.press(tablePoint(event->position()), event->modifiers(), 1);
    event->accept();
}

void FinderDrawerTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    m_pressClickCount = 2;
    m_rules.press(tablePoint(event->position()), event->modifiers(), 2);
    event->accept();
}

void FinderDrawerTableView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF point = tablePoint(event->position());
    if (event->buttons() & Qt::LeftButton) {
        m_rules.drag(point);
    } else {
        setHoveredRow(rowAt(point));
    }
    event->accept();
}

void FinderDrawerTableView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_rules.release(tablePoint(event->position()), m_pressClickCount);
    event->accept();
}

void FinderDrawerTableView::contextMenuEvent(QContextMenuEvent* event)
{
    if (eventHandler)
        eventHandler->cancelHoverPreview();
    const int row = rowAt(tablePoint(event->pos()));
    if (FinderDrawerFileListRows::itemAt(m_rows, row) && !m_rules.selection().contains(row))
        m_rules.selectRows({row});
    if (eventHandler)
        eventHandler->contextMenu(event->globalPos());
    event->accept();
}

void FinderDrawerTableView::wheelEvent(QWheelEvent* event)
{
    cancelHoverForScrolling();
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
    FinderDrawerFileScrollRouting::Event routed;
    routed.deltaX = delta.x();
    routed.deltaY = delta.y();
    switch (event->phase()) {
    case Qt::NoScrollPhase: break;
    case Qt::ScrollBegin: routed.phase = FinderDrawerFileScrollRouting::Phase::began; break;
    case Qt::ScrollUpdate: routed.phase = FinderDrawerFileScrollRouting::Phase::changed; break;
    case Qt::ScrollEnd: routed.phase = FinderDrawerFileScrollRouting::Phase::ended; break;
    case Qt::ScrollMomentum: routed.momentum = FinderDrawerFileScrollRouting::MomentumPhase::running; break;
    }
    QAbstractScrollArea* outer = nullptr;
    for (QWidget* up = parentWidget(); up && !outer; up = up->parentWidget())
        outer = qobject_cast<QAbstractScrollArea*>(up);
    const QScrollBar* bar = verticalScrollBar();
    if (m_routing.routesToOuter(routed, bar->value(), bar->maximum()) && outer) {
        const QPointF position = outer->viewport()->mapFromGlobal(event->globalPosition());
        QWheelEvent forwarded(position, event->globalPosition(), event->pixelDelta(), event->angleDelta(), event->buttons(),
                              event->modifiers(), event->phase(), event->inverted(), event->source());
        QCoreApplication::sendEvent(outer->viewport(), &forwarded);
        event->accept();
        return;
    }
    if (delta.y() == 0) {
        event->accept(); // never sideways
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void FinderDrawerTableView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_rules.escape()) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void FinderDrawerTableView::leaveEvent(QEvent* event)
{
    QAbstractScrollArea::leaveEvent(event);
    setHoveredRow(-1);
}

void FinderDrawerTableView::hideEvent(QHideEvent* event)
{
    m_rules.detach();
    QAbstractScrollArea::hideEvent(event);
}

bool FinderDrawerTableView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        setHoveredRow(-1);
    return QAbstractScrollArea::viewportEvent(event);
}

void FinderDrawerTableView::beginFileDrag()
{
    if (!m_rules.canStartFileDrag())
        return;
    const QList<FinderDrawerFileItem> items = FinderDrawerFileListRows::items(m_rows, m_rules.selection());
    if (items.isEmpty())
        return;
    QList<QUrl> urls;
    for (const FinderDrawerFileItem& item : items)
        urls.append(item.url);
    auto* mime = new QMimeData;
    mime->setData(FinderDrawerFileDropRules::uriListMimeType, FinderDrawerFileDropRules::uriList(urls));
    m_rules.markFileDragStarted();
    m_rules.fileDragBegan();
    if (eventHandler)
        eventHandler->cancelHoverPreview();
    if (startDrag)
        startDrag(mime);
    else
        delete mime;
    setDropTargetRow(std::nullopt);
    m_rules.fileDragEnded();
}

bool FinderDrawerTableView::acceptDrag(QDropEvent* event, bool drops)
{
    const QList<QUrl> urls = FinderDrawerFileDropRules::fileURLs(event->mimeData());
    if (urls.isEmpty()) {
        setDropTargetRow(std::nullopt);
        event->ignore();
        return false;
    }
    const int row = rowAt(tablePoint(event->position()));
    const auto target = FinderDrawerFileDropRules::dropTarget(m_rows, folderURL, row);
    const bool inside = event->source() != nullptr;
    const bool copies = FinderDrawerFileDropRules::copies(event->modifiers(), inside, std::nullopt);
    // The action shown stays one the drag offers; the list does the move itself, so another
    // program never deletes what it dragged here.
    const Qt::DropAction shown = !copies && (event->possibleActions() & Qt::MoveAction) ? Qt::MoveAction : Qt::CopyAction;
    if (drops) {
        setDropTargetRow(std::nullopt);
        event->setDropAction(inside ? shown : Qt::CopyAction);
        event->accept();
        if (eventHandler)
            eventHandler->dropFiles(urls, target.destination, event->modifiers(), inside);
        return true;
    }
    setDropTargetRow(target.highlightedRow);
    event->setDropAction(shown);
    event->accept();
    return true;
}

void FinderDrawerTableView::dragEnterEvent(QDragEnterEvent* event)
{
    acceptDrag(event, false);
}

void FinderDrawerTableView::dragMoveEvent(QDragMoveEvent* event)
{
    acceptDrag(event, false);
}

void FinderDrawerTableView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropTargetRow(std::nullopt);
    event->accept();
}

void FinderDrawerTableView::dropEvent(QDropEvent* event)
{
    acceptDrag(event, true);
}

} // namespace quaymark
