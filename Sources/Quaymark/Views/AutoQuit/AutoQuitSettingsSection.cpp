#include "Views/AutoQuit/AutoQuitSettingsSection.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/AutoQuit/AutoQuitMenu.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignMenuPicker.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/AutoQuit/AutoQuitHistoryRow.hpp"
#include "Views/AutoQuit/AutoQuitRuleGroupView.hpp"
#include "Views/AutoQuit/AutoQuitSettingsParts.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

namespace quaymark {

namespace {

// The order the rule groups are listed in: the durations, then off.
constexpr std::array<AutoQuitChoice, 8> kSectionGroupOrder{
    AutoQuitChoice::tenMinutes, AutoQuitChoice::thirtyMinutes, AutoQuitChoice::oneHour,
    AutoQuitChoice::twoHours,   AutoQuitChoice::fiveHours,     AutoQuitChoice::twelveHours,
    AutoQuitChoice::twentyFourHours, AutoQuitChoice::off,
};

SettingsMenuOption sectionChoiceOption(AutoQuitChoice choice)
{
    return {QString::number(AutoQuitChoices::toRaw(choice)), AutoQuitChoices::title(choice), std::nullopt};
}

QLabel* sectionChevron(bool open, bool secondary)
{
    auto* chevron = new QLabel;
    chevron->setObjectName(QStringLiteral("autoQuit.chevron"));
    chevron->setProperty("symbol", open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    QuaymarkThemeBinding::follow(chevron, [chevron, open, secondary] {
        const QColor color = secondary ? QuaymarkSystemColors::secondaryLabel().resolve() : QuaymarkSystemColors::label().resolve();
        chevron->setPixmap(QuaymarkIcons::pixmap(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 10,
                                                 color, chevron->devicePixelRatioF()));
    });
    return chevron;
}

// Grows or shrinks `widget` through its maximum height with the small interface animation;
// `done` runs at the end, never when the widget went first.
void animateDisclosureHeight(QWidget* widget, int from, int to, std::function<void()> done)
{
    widget->setMaximumHeight(from);
    auto* animation = new QVariantAnimation(widget);
    animation->setDuration(QuaymarkMotion::kSmallAnimationMilliseconds);
    animation->setEasingCurve(QuaymarkMotion::smallAnimationCurve());
    animation->setStartValue(from);
    animation->setEndValue(to);
    QObject::connect(animation, &QVariantAnimation::valueChanged, widget,
                     [widget](const QVariant& value) { widget->setMaximumHeight(value.toInt()); });
    QObject::connect(animation, &QVariantAnimation::finished, widget, [done = std::move(done)] {
        if (done)
            done();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

AutoQuitDisclosureRow::AutoQuitDisclosureRow(SettingsChromeRow* row, QWidget* parent)
    : QAbstractButton(parent)
    , m_row(row)
{
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(row->titleLabel()->text());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row);
    // The whole rectangle is the button.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize AutoQuitDisclosureRow::sizeHint() const
{
    return m_row->sizeHint();
}

AutoQuitSettingsSection::AutoQuitSettingsSection(AppState& state, DefaultChoice defaultChoice, Services services,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_defaultChoice(std::move(defaultChoice))
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("autoQuit.settingsSection"));
    if (!m_services.icons)
        m_services.icons = AutoQuitApplicationIcon::workspaceIcons(state);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    m_contentLayout = new QVBoxLayout(content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_section = new SettingsChromeSection(
        QuaymarkL10n::string(QStringLiteral("autoQuit.title"), QStringLiteral("Auto Quit")),
        QuaymarkDesktopWords::text(QStringLiteral("autoQuit.default.description"), QStringLiteral("Your Mac stays tidy—no manual quitting"), QStringLiteral("Your computer stays tidy—no manual quitting")),
        state.isAutoQuitEnabled(), content);
    m_section->setObjectName(QStringLiteral("advanced.autoQuit"));
    layout->addWidget(m_section);
    connect(m_section, &SettingsChromeSection::isOnEdited, this, [this](bool on) {
        QPointer<AutoQuitSettingsSection> self(this);
        m_state.setAutoQuitEnabled(on);
        if (self)
            rebuild();
    });

    const auto rebuildNow = [this] { rebuild(); };
    connect(&state, &AppState::autoQuitApplicationRulesChanged, this, rebuildNow);
    connect(&state, &AppState::recentAutoQuitHistoryChanged, this, rebuildNow);
    connect(&state, &AppState::autoQuitNoticeChanged, this, rebuildNow);
    connect(&state, &AppState::changed, this, [this] {
        if (m_state.isAutoQuitEnabled() != m_shownEnabled)
            rebuild();
    });
    connect(&state, &AppState::revealsAutoQuitHistoryChanged, this, [this] {
        if (m_appeared)
            revealHistoryIfAsked();
    });
    rebuild();
}

void AutoQuitSettingsSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    m_state.refreshAutoQuitApplicationRules();
    revealHistoryIfAsked();
}

void AutoQuitSettingsSection::revealHistoryIfAsked()
{
    // The request only ever unfolds the history; folding it is the user's.
    if (m_state.revealsAutoQuitHistory() && !m_showsHistory)
        setShowsHistory(true);
}

void AutoQuitSettingsSection::setShowsHistory(bool shows)
{
    if (m_showsHistory == shows)
        return;
    m_showsHistory = shows;
    rebuild();
}

void AutoQuitSettingsSection::toggleDisclosure(Disclosure which)
{
    bool& shows = which == Disclosure::history ? m_showsHistory : m_showsExceptions;
    shows = !shows;
    if (QuaymarkMotion::smallAnimationsAllowed()) {
        QWidget* body = which == Disclosure::history ? m_historyBody : m_exceptionsBody;
        if (shows) {
            m_unfolding = which;
        } else if (body && body->height() > 0) {
            m_folding = which;
            m_foldingPixmap = body->grab();
        }
    }
    rebuild();
    m_unfolding.reset();
    m_folding.reset();
    m_foldingPixmap = {};
}

QWidget* AutoQuitSettingsSection::disclosureBody(Disclosure which, QWidget* list)
{
    auto* body = new QWidget;
    body->setObjectName(which == Disclosure::history ? QStringLiteral("autoQuit.historyBody")
                                                     : QStringLiteral("autoQuit.exceptionsBody"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AutoQuitDivider(64, 20, 0.48));
    layout->addWidget(list);
    if (m_unfolding == which) {
        const QPointer<QWidget> grown(body);
        animateDisclosureHeight(body, 0, body->sizeHint().height(), [grown] {
            if (grown)
                grown->setMaximumHeight(QWIDGETSIZE_MAX);
        });
    }
    return body;
}

QList<AutoQuitRuleGroupView*> AutoQuitSettingsSection::ruleGroups() const
{
    return m_card ? m_card->findChildren<AutoQuitRuleGroupView*>() : QList<AutoQuitRuleGroupView*>();
}

void AutoQuitSettingsSection::rebuild()
{
    m_shownEnabled = m_state.isAutoQuitEnabled();
    m_section->setOn(m_shownEnabled);
    // A row's own click can lead here: the old card goes once the click is over.
    if (m_card) {
        m_card->hide();
        m_contentLayout->removeWidget(m_card);
        m_card->deleteLater();
    }
    m_defaultPicker = nullptr;
    m_exceptionsRow = nullptr;
    m_historyRow = nullptr;
    m_exceptionsBody = nullptr;
    m_historyBody = nullptr;
    m_foldingPicture = nullptr;
    m_noticeToggle = nullptr;
    m_historyRows.clear();
    m_addButtons.clear();
    m_section->content()->setVisible(m_shownEnabled);
    if (m_shownEnabled) {
        m_card = makeCard();
        m_contentLayout->addWidget(m_card);
        m_card->show();
    }
    Q_EMIT rebuilt();
}

QAbstractButton* AutoQuitSettingsSection::makeAddButton()
{
    auto* add = new SettingsDesignSecondaryButton(QuaymarkL10n::string(QStringLiteral("common.add"), QStringLiteral("Add")));
    add->setObjectName(QStringLiteral("autoQuit.add"));
    add->setFocusPolicy(Qt::NoFocus);
    connect(add, &QAbstractButton::clicked, this, &AutoQuitSettingsSection::presentAddSheet);
    m_addButtons.append(add);
    return add;
}

QWidget* AutoQuitSettingsSection::makeCard()
{
    auto* card = new SettingsChromeCard;
    const QString defaultTitle =
        QuaymarkL10n::string(QStringLiteral("autoQuit.default.title"), QStringLiteral("Quit Inactive Apps Automatically"));

    // The default idle time; off is the header switch's, never the picker's.
    QList<SettingsMenuOption> options;
    for (const AutoQuitChoice choice : AutoQuitChoices::all)
        if (choice != AutoQuitChoice::off)
            options.append(sectionChoiceOption(choice));
    const AutoQuitChoice current = m_defaultChoice.get ? m_defaultChoice.get() : AutoQuitChoice::off;
    m_defaultPicker = new SettingsDesignMenuPicker(defaultTitle, options, sectionChoiceOption(current), 92, 74);
    m_defaultPicker->setObjectName(QStringLiteral("autoQuit.defaultPicker"));
    connect(m_defaultPicker, &SettingsDesignMenuPicker::selectionChosen, this, [this](const SettingsMenuOption& option) {
        const auto choice = AutoQuitChoices::fromRaw(option.id.toLongLong());
        if (!choice || !m_defaultChoice.set)
            return;
        QPointer<AutoQuitSettingsSection> self(this);
        m_defaultChoice.set(*choice);
        if (self && m_defaultPicker)
            m_defaultPicker->setSelection(sectionChoiceOption(m_defaultChoice.get ? m_defaultChoice.get() : *choice));
    });
    card->addRow(new SettingsChromeRow(SettingsChromeIcon::system(QStringLiteral("power")), defaultTitle, true,
                                       SettingsChromeRowAlignment::center, nullptr, m_defaultPicker));

    // The per-application rules.
    const QList<AutoQuitApplicationRule>& rules = m_state.autoQuitApplicationRules();
    auto* exceptionsAccessory = new QWidget;
    auto* exceptionsLayout = new QHBoxLayout(exceptionsAccessory);
    exceptionsLayout->setContentsMargins(0, 0, 0, 0);
    exceptionsLayout->setSpacing(4);
    QLabel* count = autoQuitTextLabel(
        QuaymarkL10n::format(QStringLiteral("autoQuit.overrides.count"), QStringLiteral("%d total · "), int(rules.size())), 13,
        QFont::Normal, true);
    count->setObjectName(QStringLiteral("autoQuit.overrides.count"));
    count->setMinimumWidth(count->sizeHint().width());
    exceptionsLayout->addWidget(count);
    QLabel* manage = autoQuitTextLabel(QuaymarkL10n::string(QStringLiteral("common.manage"), QStringLiteral("Manage")), 13,
                                       QFont::Normal, false);
    setAutoQuitTextColor(manage, QuaymarkThemeColors::controlAccent());
    manage->setMinimumWidth(manage->sizeHint().width());
    exceptionsLayout->addWidget(manage);
    exceptionsLayout->addWidget(sectionChevron(m_showsExceptions, true));
    m_exceptionsRow = new AutoQuitDisclosureRow(new SettingsChromeRow(
        SettingsChromeIcon::system(QStringLiteral("list.bullet.rectangle")),
        QuaymarkL10n::string(QStringLiteral("autoQuit.overrides.title"), QStringLiteral("Per-App Settings")), !m_showsExceptions,
        SettingsChromeRowAlignment::center, nullptr, exceptionsAccessory));
    m_exceptionsRow->setObjectName(QStringLiteral("autoQuit.exceptionsRow"));
    connect(m_exceptionsRow, &QAbstractButton::clicked, this, [this] { toggleDisclosure(Disclosure::exceptions); });
    card->addRow(m_exceptionsRow);
    if (m_showsExceptions) {
        m_exceptionsBody = disclosureBody(Disclosure::exceptions, makeExceptionsList());
        card->addRow(m_exceptionsBody);
    } else if (m_folding == Disclosure::exceptions) {
        card->addRow(makeFoldingPicture());
    }

    // The notice switch.
    const QList<AutoQuitHistoryEntry>& history = m_state.recentAutoQuitHistory();
    const QString noticeTitle =
        QuaymarkL10n::string(QStringLiteral("autoQuit.notice.setting"), QStringLiteral("Show Quit Alerts in Main Panel"));
    m_noticeToggle = new SettingsDesignToggle(noticeTitle);
    m_noticeToggle->setObjectName(QStringLiteral("autoQuit.noticeToggle"));
    m_noticeToggle->setOn(m_state.showsAutoQuitNotice());
    connect(m_noticeToggle, &SettingsDesignToggle::toggled, this, [this](bool on) { m_state.setShowsAutoQuitNotice(on); });
    card->addRow(new SettingsChromeRow(SettingsChromeIcon::system(QStringLiteral("bell")), noticeTitle, !history.isEmpty(),
                                       SettingsChromeRowAlignment::center, nullptr, m_noticeToggle));

    // The history, once something was quit.
    if (!history.isEmpty()) {
        auto* historyAccessory = new QWidget;
        auto* historyLayout = new QHBoxLayout(historyAccessory);
        historyLayout->setContentsMargins(0, 0, 0, 0);
        historyLayout->setSpacing(7);
        QLabel* latest = autoQuitTextLabel(
            QuaymarkL10n::format(QStringLiteral("autoQuit.history.count"), QStringLiteral("Latest %d"), int(history.size())), 13,
            QFont::Normal, true);
        latest->setObjectName(QStringLiteral("autoQuit.history.count"));
        latest->setMinimumWidth(latest->sizeHint().width());
        historyLayout->addWidget(latest);
        historyLayout->addWidget(sectionChevron(m_showsHistory, true));
        QLabel* detail = autoQuitTextLabel(QuaymarkL10n::string(QStringLiteral("autoQuit.history.description"),
                                                                QStringLiteral("View apps that Quaymark quit automatically")),
                                           13, QFont::Normal, true);
        m_historyRow = new AutoQuitDisclosureRow(new SettingsChromeRow(
            SettingsChromeIcon::system(QStringLiteral("clock.arrow.circlepath")),
            QuaymarkL10n::string(QStringLiteral("autoQuit.history.title"), QStringLiteral("Quit History")), false,
            SettingsChromeRowAlignment::center, detail, historyAccessory));
        m_historyRow->setObjectName(QStringLiteral("autoQuit.historyRow"));
        connect(m_historyRow, &QAbstractButton::clicked, this, [this] { toggleDisclosure(Disclosure::history); });
        card->addRow(m_historyRow);
        if (m_showsHistory) {
            m_historyBody = disclosureBody(Disclosure::history, makeHistoryList());
            card->addRow(m_historyBody);
        } else if (m_folding == Disclosure::history) {
            card->addRow(makeFoldingPicture());
        }
    }
    return card;
}

QWidget* AutoQuitSettingsSection::makeFoldingPicture()
{
    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("autoQuit.foldingPicture"));
    picture->setPixmap(m_foldingPixmap);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setMinimumHeight(0);
    picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const QPointer<QLabel> going(picture);
    const int height = int(std::ceil(m_foldingPixmap.deviceIndependentSize().height()));
    animateDisclosureHeight(picture, height, 0, [going] {
        if (going)
            going->hide();
    });
    m_foldingPicture = picture;
    return picture;
}

QWidget* AutoQuitSettingsSection::makeExceptionsList()
{
    const QList<AutoQuitApplicationRule>& rules = m_state.autoQuitApplicationRules();
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("autoQuit.exceptions"));
    auto* outer = new QVBoxLayout(list);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* inner = new QVBoxLayout;
    inner->setSpacing(0);
    outer->addLayout(inner);
    if (rules.isEmpty()) {
        inner->setContentsMargins(0, 20, 0, 20);
        inner->setSpacing(11);
        QLabel* empty = autoQuitTextLabel(
            QuaymarkL10n::string(QStringLiteral("autoQuit.overrides.empty"), QStringLiteral("No per-app settings yet")), 13,
            QFont::Normal, true);
        empty->setObjectName(QStringLiteral("autoQuit.overrides.empty"));
        empty->setAlignment(Qt::AlignCenter);
        inner->addWidget(empty);
        inner->addWidget(makeAddButton(), 0, Qt::AlignHCenter);
    } else {
        inner->setContentsMargins(68, 0, 20, 8);
        auto* header = new QHBoxLayout;
        header->setContentsMargins(0, 10, 0, 6);
        header->addStretch(1);
        header->addWidget(makeAddButton());
        inner->addLayout(header);
        QPointer<AppState> state(&m_state);
        for (const AutoQuitChoice choice : kSectionGroupOrder) {
            QList<AutoQuitApplicationRule> members;
            for (const AutoQuitApplicationRule& rule : rules)
                if (rule.choice == choice)
                    members.append(rule);
            if (members.isEmpty())
                continue;
            inner->addWidget(new AutoQuitRuleGroupView(
                choice, members,
                [state](const QString& id) {
                    if (state)
                        state->removeAutoQuitOverride(id);
                },
                m_services.icons));
        }
    }
    outer->addWidget(new AutoQuitDivider(64, 0));
    return list;
}

QWidget* AutoQuitSettingsSection::makeHistoryList()
{
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("autoQuit.history"));
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(68, 8, 20, 10);
    layout->setSpacing(0);
    const QList<AutoQuitHistoryEntry>& history = m_state.recentAutoQuitHistory();
    for (qsizetype i = 0; i < history.size(); ++i) {
        auto* row = new AutoQuitHistoryRow(m_state, history[i]);
        m_historyRows.append(row);
        layout->addWidget(row);
        if (i + 1 < history.size())
            layout->addWidget(new AutoQuitDivider(42, 0));
    }
    return list;
}

void AutoQuitSettingsSection::presentAddSheet()
{
    if (m_sheet)
        return;
    m_sheet = new AutoQuitAddExceptionSheet(m_state, m_services.addSheet, window());
    connect(m_sheet, &QDialog::finished, this, [this] {
        if (m_sheet)
            m_sheet->deleteLater();
        m_sheet = nullptr;
    });
    m_sheet->open();
}

} // namespace quaymark
