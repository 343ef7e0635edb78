#include "Views/BackgroundSounds/BackgroundSoundCard.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkSymbolView.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace quaymark {

namespace {

QColor soundCardAccent(double opacity = 1.0)
{
    QColor color = QuaymarkThemeColors::controlAccent().resolve();
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// The sound's icon in a 32 x 28 frame; "RainOnRoof" is a house under a rain cloud.
class BackgroundSoundIcon final : public QWidget {
public:
    BackgroundSoundIcon(const QString& systemName, QWidget* parent) : QWidget(parent), m_systemName(systemName)
    {
        setFixedSize(32, 28);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QPointF centre = QRectF(rect()).center();
        const QColor accent = soundCardAccent();
        const auto draw = [&](const QString& name, double size, QPointF offset) {
            const QPixmap pixmap = QuaymarkIcons::pixmap(name, size, accent, devicePixelRatioF());
            const QSizeF logical = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
            painter.drawPixmap(QRectF(centre + offset - QPointF(logical.width() / 2, logical.height() / 2), logical), pixmap,
                               QRectF(pixmap.rect()));
        };
        if (m_systemName == QLatin1String("RainOnRoof")) {
            draw(QStringLiteral("house"), 21, {0, 5});
            draw(QStringLiteral("cloud.rain"), 16, {9, -8});
            return;
        }
        draw(BackgroundSoundCard::soundSymbolName(m_systemName), BackgroundSoundCard::iconSize(m_systemName), {0, 0});
    }

private:
    QString m_systemName;
};

// The title on one line, set smaller down to 0.82 of its size before it is cut.
class BackgroundSoundTitle final : public QWidget {
public:
    BackgroundSoundTitle(const QString& text, double pointSize, QWidget* parent)
        : QWidget(parent), m_text(text), m_font(QuaymarkFont::system(pointSize, QFont::Medium)), m_pointSize(pointSize)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(QFontMetrics(m_font).height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QFont font = m_font;
        for (double scale = 1.0; scale > 0.82; scale -= 0.02) {
            font = QuaymarkFont::system(std::max(m_pointSize * 0.82, m_pointSize * scale), QFont::Medium);
            if (QFontMetricsF(font).horizontalAdvance(m_text) <= width())
                break;
        }
        painter.setFont(font);
        painter.setPen(QuaymarkThemeColors::primaryText().resolve());
        painter.drawText(rect(), Qt::AlignCenter, QFontMetrics(font).elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
    QFont m_font;
    double m_pointSize;
};

// A ring, filled with a check mark while selected.
class BackgroundSoundSelectionDot final : public QWidget {
public:
    BackgroundSoundSelectionDot(const BackgroundSoundCard* card, QWidget* parent) : QWidget(parent), m_card(card)
    {
        setFixedSize(16, 16);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = m_card->isSelected();
        constexpr double line = 1.7;
        const QRectF ring = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(soundCardAccent());
            painter.drawEllipse(QRectF(rect()));
            const QPixmap check = QuaymarkIcons::pixmap(QStringLiteral("checkmark"), 7, Qt::white, devicePixelRatioF());
            const QSizeF logical = QSizeF(check.size()) / check.devicePixelRatio();
            painter.drawPixmap(QRectF(QRectF(rect()).center() - QPointF(logical.width() / 2, logical.height() / 2), logical), check,
                               QRectF(check.rect()));
        }
        QColor ringColor = selected ? soundCardAccent() : QuaymarkThemeColors::secondaryText().resolve();
        if (!selected)
            ringColor.setAlphaF(float(ringColor.alphaF() * 0.56));
        painter.setPen(QPen(ringColor, line));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring);
    }

private:
    const BackgroundSoundCard* m_card;
};

} // namespace

QString BackgroundSoundCard::soundSymbolName(const QString& systemName)
{
    static const QHash<QString, QString> symbols = {
        {QStringLiteral("PinkNoise"), QStringLiteral("slider.horizontal.3")}, {QStringLiteral("WhiteNoise"), QStringLiteral("sun.max")},
        {QStringLiteral("BrownNoise"), QStringLiteral("moon")},               {QStringLiteral("Ocean"), QStringLiteral("water.waves")},
        {QStringLiteral("Rain"), QStringLiteral("cloud.rain")},                {QStringLiteral("Stream"), QStringLiteral("drop")},
        {QStringLiteral("Night"), QStringLiteral("moon.stars")},               {QStringLiteral("Fire"), QStringLiteral("flame")},
        {QStringLiteral("Babble"), QStringLiteral("person.2")},                {QStringLiteral("Steam"), QStringLiteral("cloud.fog")},
        {QStringLiteral("Airplane"), QStringLiteral("airplane")},              {QStringLiteral("Boat"), QStringLiteral("ferry")},
        {QStringLiteral("Bus"), QStringLiteral("bus")},                        {QStringLiteral("Train"), QStringLiteral("tram")},
        {QStringLiteral("QuietNight"), QStringLiteral("moon.zzz")},
    };
    return symbols.value(systemName, QStringLiteral("speaker.wave.2"));
}

double BackgroundSoundCard::iconSize(const QString& systemName)
{
    static const QHash<QString, double> sizes = {
        {QStringLiteral("Ocean"), 24}, {QStringLiteral("Rain"), 24},     {QStringLiteral("Steam"), 24}, {QStringLiteral("Boat"), 24},
        {QStringLiteral("Airplane"), 25}, {QStringLiteral("Bus"), 25}, {QStringLiteral("Train"), 25},
    };
    return sizes.value(systemName, 26);
}

BackgroundSoundCard::BackgroundSoundCard(BackgroundSoundChoice choice, double panelFontSize, QWidget* parent)
    : QAbstractButton(parent), m_choice(std::move(choice)), m_titlePointSize(std::max(panelFontSize - 1, 12.0))
{
    setObjectName(QStringLiteral("BackgroundSoundCard.") + m_choice.id);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(m_choice.title);
    setText(m_choice.title);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(kMinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(12, 12, 12, 12);
    content->setSpacing(8);
    content->addStretch();
    content->addWidget(new BackgroundSoundIcon(m_choice.systemName, this), 0, Qt::AlignHCenter);
    content->addWidget(new BackgroundSoundTitle(m_choice.title, m_titlePointSize, this));
    m_dot = new BackgroundSoundSelectionDot(this, this);
    content->addWidget(m_dot, 0, Qt::AlignHCenter);
    content->addStretch();

    if (!m_choice.isInstalled()) {
        // No action of its own: a press falls through to the card.
        m_badge = new QuaymarkSymbolView(QStringLiteral("arrow.down.circle.fill"), 15, this);
        m_badge->setColor(QuaymarkThemeColors::controlAccent());
        m_badge->setFixedSize(22, 22);
        m_badge->setObjectName(QStringLiteral("BackgroundSoundDownloadBadge"));
        quaymarkTip(m_badge, QuaymarkL10n::string(QStringLiteral("common.download"), QStringLiteral("Download")));
    }
}

QWidget* BackgroundSoundCard::downloadBadge() const
{
    return m_badge;
}

void BackgroundSoundCard::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
    m_dot->update();
}

void BackgroundSoundCard::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    update();
}

void BackgroundSoundCard::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    if (m_badge)
        m_badge->move(width() - 8 - m_badge->width(), 8);
}

void BackgroundSoundCard::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    Q_EMIT hoverEntered(m_choice.id);
}

void BackgroundSoundCard::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    Q_EMIT hoverLeft(m_choice.id);
}

void BackgroundSoundCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Qt::transparent;
    QColor border = QuaymarkThemeColors::primaryText().resolve();
    border.setAlphaF(float(border.alphaF() * 0.12));
    if (m_selected) {
        fill = soundCardAccent(0.1);
        border = soundCardAccent(0.36);
    } else if (m_hovered) {
        fill = soundCardAccent(0.06);
        border = soundCardAccent(0.3);
    }
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(shape, kCornerRadius, kCornerRadius);
}

} // namespace quaymark
