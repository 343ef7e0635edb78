#include "Views/Settings/Dock/PlayerSettingsSection.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace quaymark {

namespace {

const QString appPrefix = QStringLiteral("app:");

QPixmap playerTemplateIcon(const QString& name, double points, const QColor& color, qreal dpr)
{
    if (QuaymarkIcons::image(name, points, dpr))
        return QuaymarkIcons::pixmap(name, points, color, dpr);
    QPixmap blank(QSize(int(points * dpr), int(points * dpr)));
    blank.setDevicePixelRatio(dpr);
    blank.fill(Qt::transparent);
    return blank;
}

// A thin line across its width, inset on both sides.
class InsetDivider final : public QWidget {
public:
    InsetDivider(int leading, int trailing, double opacity)
        : m_leading(leading)
        , m_trailing(trailing)
        , m_opacity(opacity)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor color = QuaymarkThemeColors::dividerOverlay().resolve();
        color.setAlphaF(color.alphaF() * m_opacity);
        p.fillRect(QRect(m_leading, 0, std::max(0, width() - m_leading - m_trailing), 1), color);
    }

private:
    int m_leading;
    int m_trailing;
    double m_opacity;
};

// A button whose whole rectangle is the row it holds.
class RowButton final : public QAbstractButton {
public:
    explicit RowButton(QWidget* row)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(row);
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {}
};

// The application icon of an "app:" row at 32 points, the generic one without an image.
class ApplicationIcon final : public QWidget {
public:
    explicit ApplicationIcon(QImage image)
        : m_image(std::move(image))
    {
        setFixedSize(32, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!m_image.isNull()) {
            const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
            p.drawImage(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), m_image);
            return;
        }
        p.drawPixmap(QPoint(4, 4), playerTemplateIcon(QStringLiteral("app"), 24, QuaymarkThemeColors::secondaryText().resolve(),
                                                devicePixelRatioF()));
    }

private:
    QImage m_image;
};

} // namespace

PlayerBlockedSiteIcon::PlayerBlockedSiteIcon(AppState& state, const QString& key, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(32, 32);
    state.playerSourceFavicon(key, [self = QPointer(this)](std::optional<QImage> favicon) {
        if (!self)
            return;
        self->m_favicon = (favicon && !favicon->isNull()) ? favicon : std::nullopt;
        self->update();
    });
}

void PlayerBlockedSiteIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_favicon) {
        const QSize fitted = m_favicon->size().scaled(QSize(20, 20), Qt::KeepAspectRatio);
        p.drawImage(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), *m_favicon);
        return;
    }
    p.drawPixmap(QPoint(7, 7), playerTemplateIcon(QStringLiteral("globe"), 18, QuaymarkThemeColors::secondaryText().resolve(),
                                            devicePixelRatioF()));
}

QString PlayerBlockedSourceRow::displayName(const QString& key, const PlayerBlockedApplicationLookup& lookup)
{
    if (key.startsWith(appPrefix) && lookup)
        if (const auto app = lookup(key.mid(appPrefix.size())); app && !app->name.isEmpty()) {
            QString name = app->name;
            name.remove(QStringLiteral(".app"));
            if (!name.isEmpty())
                return name;
        }
    return key.mid(4);
}

PlayerBlockedSourceRow::PlayerBlockedSourceRow(AppState& state, const QString& key,
                                               const PlayerBlockedApplicationLookup& lookup, QWidget* parent)
    : QWidget(parent)
    , m_key(key)
{
    setMinimumHeight(50);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    if (key.startsWith(appPrefix)) {
        const auto app = lookup ? lookup(key.mid(appPrefix.size())) : std::nullopt;
        m_icon = new ApplicationIcon(app ? app->icon : QImage());
    } else {
        m_icon = new PlayerBlockedSiteIcon(state, key);
    }
    layout->addWidget(m_icon);
    m_name = new QLabel(displayName(key, lookup));
    QFont font = m_name->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    m_name->setFont(font);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setMinimumWidth(40);
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_name->setToolTip(m_name->text());
    layout->addWidget(m_name, 1);
    layout->addSpacing(12);
    auto* unblock = new QToolButton;
    unblock->setAutoRaise(true);
    unblock->setFixedSize(28, 28);
    unblock->setIconSize(QSize(12, 12));
    unblock->setIcon(QIcon(playerTemplateIcon(QStringLiteral("trash"), 12, QuaymarkThemeColors::secondaryText().resolve(),
                                        devicePixelRatioF())));
    const QString tip = QuaymarkL10n::string(QStringLiteral("settings.player.unblock"), QStringLiteral("Unblock"));
    unblock->setToolTip(tip);
    unblock->setAccessibleName(tip);
    unblock->setFocusPolicy(Qt::NoFocus);
    m_unblock = unblock;
    layout->addWidget(unblock);
    connect(unblock, &QToolButton::clicked, this, [&state, key] { state.unblockPlayerSource(key); });
}

PlayerSettingsSection::PlayerSettingsSection(AppState& state, const QString& defaultPlayerName,
                                             std::function<void()> chooseDefaultPlayer,
                                             PlayerBlockedApplicationLookup lookup, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_lookup(std::move(lookup))
{
    setObjectName(sectionAnchorID);
    auto* card = new SettingsChromeCard;

    m_defaultButton = new SettingsDesignSecondaryButton(defaultPlayerName);
    m_defaultButton->setFocusPolicy(Qt::NoFocus);
    connect(m_defaultButton, &QAbstractButton::clicked, this, [choose = std::move(chooseDefaultPlayer)] {
        if (choose)
            choose();
    });
    card->addRow(new SettingsChromeRow(
        SettingsChromeIcon::system(QStringLiteral("play")),
        QuaymarkL10n::string(QStringLiteral("settings.player.default"), QStringLiteral("Default Player")), true,
        SettingsChromeRowAlignment::center, nullptr, m_defaultButton));

    auto* accessory = new QWidget;
    auto* accessoryLayout = new QHBoxLayout(accessory);
    accessoryLayout->setContentsMargins(0, 0, 0, 0);
    accessoryLayout->setSpacing(4);
    m_count = new QLabel;
    auto* manage = new QLabel(QuaymarkL10n::string(QStringLiteral("common.manage"), QStringLiteral("Manage")));
    m_chevron = new QLabel;
    for (QLabel* label : {m_count, manage}) {
        QFont font = label->font();
        font.setPixelSize(13);
        label->setFont(font);
    }
    QPalette secondary = m_count->palette();
    secondary.setColor(QPalette::WindowText, QuaymarkThemeColors::secondaryText().resolve());
    m_count->setPalette(secondary);
    QPalette accent = manage->palette();
    accent.setColor(QPalette::WindowText, QuaymarkThemeColors::controlAccent().resolve());
    manage->setPalette(accent);
    accessoryLayout->addWidget(m_count);
    accessoryLayout->addWidget(manage);
    accessoryLayout->addWidget(m_chevron);
    auto* disclosureRow = new SettingsChromeRow(
        SettingsChromeIcon::system(QStringLiteral("nosign")),
        QuaymarkL10n::string(QStringLiteral("settings.player.blocked"), QStringLiteral("Blocked Sites & Apps")), false,
        SettingsChromeRowAlignment::center, nullptr, accessory);
    m_disclosure = new RowButton(disclosureRow);
    m_disclosure->setAccessibleName(disclosureRow->titleLabel()->text());
    connect(m_disclosure, &QAbstractButton::clicked, this, [this] { setShowsBlocked(!m_showsBlocked); });
    card->addRow(m_disclosure);

    m_divider = new InsetDivider(64, 20, 0.48);
    card->addRow(m_divider);
    m_listHolder = new QWidget;
    m_listLayout = new QVBoxLayout(m_listHolder);
    m_listLayout->setSpacing(0);
    card->addRow(m_listHolder);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsChromeSection(
        QuaymarkL10n::string(QStringLiteral("settings.player.section"), QStringLiteral("Quick Player Settings")),
        std::nullopt, std::nullopt, card));

    connect(&m_state, &AppState::blockedPlayerSourcesChanged, this, [this] {
        refreshDisclosure();
        rebuildList();
    });
    connect(&m_state, &AppState::revealsBlockedPlayerSourcesChanged, this, [this] {
        if (m_state.revealsBlockedPlayerSources())
            setShowsBlocked(true);
    });
    m_showsBlocked = m_state.revealsBlockedPlayerSources();
    refreshDisclosure();
    rebuildList();
}

void PlayerSettingsSection::setShowsBlocked(bool shows)
{
    if (m_showsBlocked == shows)
        return;
    m_showsBlocked = shows;
    refreshDisclosure();
    rebuildList();
}

void PlayerSettingsSection::setDefaultPlayerName(const QString& name)
{
    if (m_defaultButton->text() == name)
        return;
    m_defaultButton->setText(name);
    m_defaultButton->updateGeometry();
}

QList<PlayerBlockedSourceRow*> PlayerSettingsSection::rows() const
{
    QList<PlayerBlockedSourceRow*> rows;
    for (int i = 0; i < m_listLayout->count(); ++i)
        if (auto* row = qobject_cast<PlayerBlockedSourceRow*>(m_listLayout->itemAt(i)->widget()))
            rows.append(row);
    return rows;
}

void PlayerSettingsSection::refreshDisclosure()
{
    m_count->setText(QuaymarkL10n::format(QStringLiteral("autoQuit.overrides.count"), QStringLiteral("%d total · "),
                                          static_cast<qlonglong>(m_state.blockedPlayerSources().size())));
    m_chevron->setPixmap(playerTemplateIcon(m_showsBlocked ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                      10, QuaymarkThemeColors::secondaryText().resolve(), devicePixelRatioF()));
}

void PlayerSettingsSection::rebuildList()
{
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_empty = nullptr;
    m_divider->setVisible(m_showsBlocked);
    m_listHolder->setVisible(m_showsBlocked);
    if (!m_showsBlocked)
        return;
    const QStringList keys = m_state.blockedPlayerSources();
    if (keys.isEmpty()) {
        m_listLayout->setContentsMargins(0, 0, 0, 0);
        m_empty = new QLabel(
            QuaymarkL10n::string(QStringLiteral("settings.player.blocked.empty"), QStringLiteral("No blocked sites or apps")));
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setWordWrap(true);
        m_empty->setContentsMargins(20, 20, 20, 20);
        QPalette palette = m_empty->palette();
        palette.setColor(QPalette::WindowText, QuaymarkThemeColors::secondaryText().resolve());
        m_empty->setPalette(palette);
        m_listLayout->addWidget(m_empty);
        return;
    }
    m_listLayout->setContentsMargins(68, 6, 20, 6);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        m_listLayout->addWidget(new PlayerBlockedSourceRow(m_state, keys[i], m_lookup));
        if (i + 1 < keys.size())
            m_listLayout->addWidget(new InsetDivider(44, 0, 1.0));
    }
}

} // namespace quaymark
