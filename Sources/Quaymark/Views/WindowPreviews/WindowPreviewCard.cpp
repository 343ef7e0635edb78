#include "Views/WindowPreviews/WindowPreviewCard.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace quaymark {

WindowPreviewCard::WindowPreviewCard(WindowPreviewSnapshot snapshot, QWidget* parent, NotificationCenter* notifications)
    : QWidget(parent)
    , m_snapshot(std::move(snapshot))
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_snapshot.displayTitle());
    NotificationCenter& center = notifications ? *notifications : NotificationCenter::shared();
    center.observe(WindowPreviewDrawerController::didCloseNotification, this,
                   [this](const Notification&) { setHovered(false); });
    relayout();
}

QSize WindowPreviewCard::cardSize(double width, bool showsCaption)
{
    const double height = pictureRatio * width + (showsCaption ? PreviewCardCaption::captionHeight : 0);
    return QSize(int(std::round(width)), int(std::round(height)));
}

QRectF WindowPreviewCard::filledRect(const QSizeF& imageSize, const QRectF& area)
{
    if (imageSize.isEmpty())
        return area;
    const QSizeF filled = imageSize.scaled(area.size(), Qt::KeepAspectRatioByExpanding);
    return QRectF(area.center() - QPointF(filled.width() / 2, filled.height() / 2), filled);
}

QList<PreviewTrafficLight> WindowPreviewCard::trafficLights(const WindowPreviewSnapshot& snapshot,
                                                            std::function<void(WindowPreviewAction)> perform)
{
    const auto call = [perform](WindowPreviewAction action) {
        return [perform, action] {
            if (perform)
                perform(action);
        };
    };
    QList<PreviewTrafficLight> lights;
    lights.append({PreviewTrafficLight::red(), QStringLiteral("xmark"),
                   QuaymarkL10n::string(QStringLiteral("window.close"), QStringLiteral("Close Window")), true,
                   call(WindowPreviewAction::close)});
    lights.append({PreviewTrafficLight::yellow(), QStringLiteral("minus"),
                   snapshot.isMinimized
                       ? QuaymarkL10n::string(QStringLiteral("window.restore"), QStringLiteral("Restore Window"))
                       : QuaymarkL10n::string(QStringLiteral("window.minimize"), QStringLiteral("Minimize Window")),
                   !snapshot.isFullscreen, call(WindowPreviewAction::minimize)});
    lights.append({PreviewTrafficLight::green(),
                   snapshot.isFullscreen ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                                         : QStringLiteral("arrow.up.left.and.arrow.down.right"),
                   QuaymarkL10n::string(QStringLiteral("window.toggleFullscreen"), QStringLiteral("Toggle Full Screen")),
                   true, call(WindowPreviewAction::toggleFullscreen)});
    return lights;
}

void WindowPreviewCard::setContent(const WindowPreviewSnapshot& snapshot, const std::optional<QImage>& image,
                                   const std::optional<QIcon>& appIcon, double panelFontSize)
{
    const bool flagsChanged = snapshot.isMinimized != m_snapshot.isMinimized || snapshot.isFullscreen != m_snapshot.isFullscreen;
    const bool captionChanged = snapshot.displayTitle() != m_snapshot.displayTitle() || panelFontSize != m_fontSize;
    // A new title is the caption's alone: the picture is drawn again only when what it shows changed.
    WindowPreviewSnapshot untitled = snapshot;
    untitled.title = m_snapshot.title;
    const auto imageKey = [](const std::optional<QImage>& shown) { return shown ? std::optional(shown->cacheKey()) : std::nullopt; };
    const auto iconKey = [](const std::optional<QIcon>& shown) { return shown ? std::optional(shown->cacheKey()) : std::nullopt; };
    const bool pictureChanged = untitled != m_snapshot || imageKey(image) != imageKey(m_image) || iconKey(appIcon) != iconKey(m_appIcon);
    m_snapshot = snapshot;
    m_image = image;
    m_appIcon = appIcon;
    m_fontSize = panelFontSize;
    if (captionChanged) {
        setAccessibleName(m_snapshot.displayTitle());
        relayout();
    }
    if (captionChanged || pictureChanged)
        updateAccessibleDescription();
    if (flagsChanged && m_hovered)
        rebuildLights();
    if (pictureChanged)
        update();
}

void WindowPreviewCard::setCardWidth(double width)
{
    if (width == m_width)
        return;
    m_width = width;
    relayout();
}

QString WindowPreviewCard::actionFailureText(const WindowPreviewActionFailure& failure)
{
    switch (failure.action) {
    case WindowPreviewAction::close:
        return QuaymarkL10n::string(QStringLiteral("windowPreview.notDone.close"), QStringLiteral("The desktop did not close this window"));
    case WindowPreviewAction::minimize:
        return failure.wasMinimized
                   ? QuaymarkL10n::string(QStringLiteral("windowPreview.notDone.restore"), QStringLiteral("The desktop did not restore this window"))
                   : QuaymarkL10n::string(QStringLiteral("windowPreview.notDone.minimize"), QStringLiteral("The desktop did not minimize this window"));
    case WindowPreviewAction::toggleFullscreen:
        return failure.wasFullscreen
                   ? QuaymarkL10n::string(QStringLiteral("windowPreview.notDone.exitFullScreen"),
                                          QStringLiteral("The desktop did not take this window out of full screen"))
                   : QuaymarkL10n::string(QStringLiteral("windowPreview.notDone.enterFullScreen"),
                                          QStringLiteral("The desktop did not make this window full screen"));
    }
    return {};
}

void WindowPreviewCard::setPictureNote(const QString& note)
{
    if (note == m_pictureNote)
        return;
    m_pictureNote = note;
    updateAccessibleDescription();
    update();
}

void WindowPreviewCard::setActionNote(const QString& note)
{
    if (note.isEmpty()) {
        if (m_actionNote)
            m_actionNote->hide();
        updateAccessibleDescription();
        return;
    }
    if (!m_actionNote)
        m_actionNote = new PreviewFeedbackBubble(PreviewFeedbackBubble::defaultTextWidth, 2, this);
    m_actionNote->setText(note);
    placeActionNote();
    m_actionNote->show();
    m_actionNote->raise();
    updateAccessibleDescription();
}

PreviewFeedbackBubble* WindowPreviewCard::actionNoteBubble() const
{
    return m_actionNote && m_actionNote->isVisibleTo(this) ? m_actionNote : nullptr;
}

void WindowPreviewCard::placeActionNote()
{
    if (!m_actionNote)
        return;
    // Across the picture's lower part, 8 in from its edges.
    const QRectF picture = pictureRect();
    m_actionNote->setTextWidth(picture.width() - 16 - 2 * PreviewFeedbackBubble::horizontalInset);
    m_actionNote->move(int(std::round(picture.left() + 8)), int(std::round(picture.bottom() - 8 - m_actionNote->height())));
}

void WindowPreviewCard::updateAccessibleDescription()
{
    QStringList notes;
    if (const QString picture = shownPictureNote(); !picture.isEmpty())
        notes.append(picture);
    if (actionNoteBubble())
        notes.append(m_actionNote->text());
    setAccessibleDescription(notes.join(QStringLiteral(". ")));
}

QFont WindowPreviewCard::pictureNoteFont() const
{
    return QuaymarkFont::system(std::max(m_fontSize - 4, 9.0));
}

QStringList WindowPreviewCard::shownPictureNoteLines() const
{
    const QString note = shownPictureNote();
    if (note.isEmpty())
        return {};
    const QRectF picture = pictureRect();
    const QFont font = pictureNoteFont();
    const QFontMetricsF metrics(font);
    const double width = std::max(picture.width() - 20, 1.0);
    const double lineHeight = std::ceil(metrics.height());
    // Room under the icon, 8 in from the picture's top and bottom.
    const double room = picture.height() - 16 - iconSide(m_width) - 6;
    const int most = std::max(1, int(std::floor(room / lineHeight)));
    QTextLayout layout(note, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == most - 1) {
            // The last line that fits takes the rest, elided.
            lines.append(metrics.elidedText(note.mid(line.textStart()).trimmed(), Qt::ElideRight, width));
            break;
        }
        lines.append(note.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QRectF WindowPreviewCard::pictureNoteRect() const
{
    // The lines under the icon, the two centred together in the picture.
    const QRectF picture = pictureRect();
    const double lineHeight = std::ceil(QFontMetricsF(pictureNoteFont()).height());
    const double height = lineHeight * double(std::max<qsizetype>(1, shownPictureNoteLines().size()));
    const double top = picture.center().y() - (iconSide(m_width) + 6 + height) / 2;
    return QRectF(picture.left() + 10, top + iconSide(m_width) + 6, picture.width() - 20, height);
}

void WindowPreviewCard::setShowsCaption(bool shows)
{
    if (m_showsCaption == shows)
        return;
    m_showsCaption = shows;
    relayout();
}

void WindowPreviewCard::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void WindowPreviewCard::relayout()
{
    setFixedSize(cardSize(m_width, m_showsCaption));
    if (m_showsCaption) {
        if (!m_caption)
            m_caption = new PreviewCardCaption(m_snapshot.displayTitle(), m_width, m_fontSize, this);
        else
            m_caption->setContent(m_snapshot.displayTitle(), m_width, m_fontSize);
        m_caption->move(0, int(std::round(pictureRatio * m_width)));
        m_caption->show();
    } else if (m_caption) {
        delete m_caption;
        m_caption = nullptr;
    }
    placeActionNote();
    if (m_lights)
        m_lights->raise();
    update();
}

PreviewTrafficLights* WindowPreviewCard::lights() const
{
    return m_lights && m_lights->isVisibleTo(this) ? m_lights : nullptr;
}

PreviewTrafficLightButton* WindowPreviewCard::actionButton(WindowPreviewAction action) const
{
    if (!lights())
        return nullptr;
    const QList<PreviewTrafficLightButton*> buttons = m_lights->buttons();
    const int index = static_cast<int>(action);
    return index < buttons.size() ? buttons[index] : nullptr;
}

void WindowPreviewCard::rebuildLights()
{
    // The lights are made once and then only change: a light may be under the pointer, in the
    // middle of its own click, when the window's flags change or the hover ends.
    if (!m_hovered) {
        if (m_lights)
            m_lights->hide();
        return;
    }
    QPointer<WindowPreviewCard> self(this);
    QList<PreviewTrafficLight> lights = trafficLights(m_snapshot, [self](WindowPreviewAction action) {
        if (self && self->onAction)
            self->onAction(action);
    });
    if (m_lights) {
        m_lights->setLights(std::move(lights));
    } else {
        m_lights = new PreviewTrafficLights(std::move(lights), this);
        m_lights->move(0, 0);
    }
    m_lights->raise();
    m_lights->show();
}

void WindowPreviewCard::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    if (!hovered)
        m_pressed = false;
    rebuildLights();
    if (onHoverChange)
        onHoverChange(hovered);
}

void WindowPreviewCard::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void WindowPreviewCard::leaveEvent(QEvent* event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void WindowPreviewCard::hideEvent(QHideEvent* event)
{
    setHovered(false);
    QWidget::hideEvent(event);
}

void WindowPreviewCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void WindowPreviewCard::mouseReleaseEvent(QMouseEvent* event)
{
    const bool pressed = std::exchange(m_pressed, false);
    if (event->button() == Qt::LeftButton && pressed && rect().contains(event->position().toPoint())) {
        event->accept();
        if (onActivate)
            onActivate();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void WindowPreviewCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF picture = pictureRect();
    QPainterPath shape;
    shape.addRoundedRect(picture, cornerRadius, cornerRadius);

    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(picture, QuaymarkThemeColors::contentWell().resolve());
    if (showsThumbnail()) {
        painter.drawImage(filledRect(QSizeF(m_image->size()) / m_image->devicePixelRatio(), picture), *m_image);
    } else {
        const QString note = shownPictureNote();
        const QRectF noteBox = pictureNoteRect();
        // With a note the icon and its line are centred together.
        const QPointF centre = note.isEmpty() ? picture.center() : QPointF(picture.center().x(), noteBox.top() - 6 - iconSide(m_width) / 2);
        if (showsAppIcon()) {
            const double side = iconSide(m_width);
            const QRectF box(centre - QPointF(side / 2, side / 2), QSizeF(side, side));
            painter.setOpacity(iconOpacity);
            m_appIcon->paint(&painter, box.toAlignedRect());
            painter.setOpacity(1);
        } else {
            const QPixmap glyph = previewIconOrBlank(QStringLiteral("macwindow"), glyphSize,
                                                     QuaymarkSystemColors::secondaryLabel().resolve(), devicePixelRatioF());
            const QSizeF size = glyph.size() / glyph.devicePixelRatio();
            painter.drawPixmap(centre - QPointF(size.width() / 2, size.height() / 2), glyph);
        }
        if (!note.isEmpty()) {
            const QFont font = pictureNoteFont();
            painter.setFont(font);
            painter.setPen(QuaymarkSystemColors::secondaryLabel().resolve());
            const double lineHeight = std::ceil(QFontMetricsF(font).height());
            double top = noteBox.top();
            for (const QString& line : shownPictureNoteLines()) {
                painter.drawText(QRectF(noteBox.left(), top, noteBox.width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter, line);
                top += lineHeight;
            }
        }
    }
    painter.restore();

    // The 1-point border lies just inside the rounded edge.
    QColor border = QuaymarkSystemColors::label().resolve();
    border.setAlphaF(border.alphaF() * 0.12f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(picture.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
}

} // namespace quaymark
