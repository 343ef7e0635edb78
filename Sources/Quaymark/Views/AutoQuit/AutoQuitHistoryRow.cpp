#include "Views/AutoQuit/AutoQuitHistoryRow.hpp"

#include "Views/AutoQuit/AutoQuitApplicationIcon.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/AutoQuit/AutoQuitMenu.hpp"
#include "Stores/AutoQuit/AutoQuitReopening.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Settings/SettingsDesignMenuPicker.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>

#include <qcoro/qcorotask.h>

namespace quaymark {

namespace {

// The reopen button: the "arrow.clockwise" symbol at 11 points in a 22-point square.
class AutoQuitHistoryReopenButton final : public QAbstractButton {
public:
    explicit AutoQuitHistoryReopenButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(22, 22);
        setObjectName(QStringLiteral("autoQuitHistoryReopen"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QPixmap symbol = QuaymarkIcons::pixmap(QStringLiteral("arrow.clockwise"), 11,
                                                     QuaymarkThemeColors::secondaryText().resolve(), devicePixelRatioF());
        const QRectF target((width() - 11) / 2.0, (height() - 11) / 2.0, 11, 11);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, symbol, QRectF(QPointF(0, 0), symbol.size()));
    }
};

// The thin rounded border laid over the rule menu; it takes no clicks.
class AutoQuitHistoryPickerBorder final : public QWidget {
public:
    explicit AutoQuitHistoryPickerBorder(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setHovered(bool hovered)
    {
        if (hovered == m_hovered)
            return;
        m_hovered = hovered;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = m_hovered ? QuaymarkThemeColors::primaryText().resolve() : QuaymarkSystemColors::textBackground().resolve();
        if (m_hovered)
            colour.setAlphaF(0.12f);
        QPen pen(colour, 0.75);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QRectF inside = QRectF(rect()).adjusted(0.375, 0.375, -0.375, -0.375);
        painter.drawRoundedRect(inside, 10, 10);
    }

private:
    bool m_hovered = false;
};

QList<SettingsMenuOption> historyRuleOptions()
{
    QList<SettingsMenuOption> options;
    for (const AutoQuitChoice choice : AutoQuitChoices::all)
        options.append({QString::number(AutoQuitChoices::toRaw(choice)), AutoQuitChoices::settingsTitle(choice), std::nullopt});
    return options;
}

SettingsMenuOption historyRuleOption(AutoQuitChoice choice)
{
    return {QString::number(AutoQuitChoices::toRaw(choice)), AutoQuitChoices::settingsTitle(choice), std::nullopt};
}

// Takes each run of `letter` out of a date-time pattern together with one separator next to it
// (the one before it, else the one after it). Quoted text is kept as it stands.
QString withoutField(const QString& pattern, QChar letter)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out.append(c);
            ++i;
            continue;
        }
        if (quoted || c != letter) {
            out.append(c);
            ++i;
            continue;
        }
        while (i < pattern.size() && pattern.at(i) == letter)
            ++i;
        qsizetype trailing = out.size();
        while (trailing > 0 && !out.at(trailing - 1).isLetter() && out.at(trailing - 1) != QLatin1Char('\''))
            --trailing;
        if (trailing < out.size() && trailing > 0) {
            out.truncate(trailing);
        } else {
            out.truncate(trailing);
            while (i < pattern.size() && !pattern.at(i).isLetter() && pattern.at(i) != QLatin1Char('\''))
                ++i;
        }
    }
    return out.trimmed();
}

} // namespace

AutoQuitHistoryRow::AutoQuitHistoryRow(AppState& state, AutoQuitHistoryEntry entry, QWidget* parent)
    : QWidget(parent)
    , m_state(&state)
    , m_entry(std::move(entry))
{
    setObjectName(QStringLiteral("autoQuitHistoryRow"));
    setMinimumHeight(kMinimumHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    // The application column: icon, name and the reopen button.
    auto* application = new QWidget(this);
    application->setFixedWidth(kApplicationColumnWidth);
    auto* applicationRow = new QHBoxLayout(application);
    applicationRow->setContentsMargins(0, 0, 0, 0);
    applicationRow->setSpacing(10);
    m_icon = new AutoQuitApplicationIcon(state, resolvedBundleURL(), kIconSide, application);
    applicationRow->addWidget(m_icon);
    auto* nameAndButton = new QHBoxLayout;
    nameAndButton->setSpacing(5);
    m_name = new QLabel(application);
    m_name->setFont(QuaymarkFont::system(13, QFont::Medium));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_name->setMinimumWidth(0);
    m_name->installEventFilter(this);
    nameAndButton->addWidget(m_name, 1);
    m_reopenButton = new AutoQuitHistoryReopenButton(application);
    quaymarkTip(m_reopenButton, QuaymarkL10n::string(QStringLiteral("common.reopen"), QStringLiteral("Reopen")));
    connect(m_reopenButton, &QAbstractButton::clicked, this, &AutoQuitHistoryRow::reopenApplication);
    nameAndButton->addWidget(m_reopenButton);
    applicationRow->addLayout(nameAndButton, 1);
    row->addWidget(application);

    m_time = new QLabel(timeText(m_entry.exitedAt), this);
    m_time->setFont(QuaymarkFont::system(12));
    m_time->setTextFormat(Qt::PlainText);
    m_time->setFixedWidth(kTimeColumnWidth);
    row->addWidget(m_time);
    row->addStretch(1);

    m_picker = new SettingsDesignMenuPicker(
        QuaymarkL10n::string(QStringLiteral("autoQuit.adjustTime"), QStringLiteral("Adjust Quit Time")), historyRuleOptions(),
        historyRuleOption(menuSelection()), 92, 74, this);
    m_picker->setObjectName(QStringLiteral("autoQuitHistoryRule"));
    m_picker->installEventFilter(this);
    m_pickerBorder = new AutoQuitHistoryPickerBorder(m_picker);
    connect(m_picker, &SettingsDesignMenuPicker::selectionChosen, this, [this](const SettingsMenuOption& option) {
        if (const auto choice = AutoQuitChoices::fromRaw(option.id.toLongLong()))
            chooseRule(*choice);
    });
    row->addWidget(m_picker, 0, Qt::AlignVCenter);

    connect(&state, &AppState::autoQuitApplicationRulesChanged, this, &AutoQuitHistoryRow::refresh);
    connect(&state, &AppState::changed, this, &AutoQuitHistoryRow::refresh);
    QuaymarkThemeBinding::repaintOnChange(this);
    refresh();
}

AutoQuitHistoryRow::~AutoQuitHistoryRow()
{
    if (m_alert)
        m_alert->deleteLater();
}

std::optional<QUrl> AutoQuitHistoryRow::resolvedBundleURL() const
{
    return AutoQuitReopening::resolvedBundleURL(m_entry, m_state ? m_state->workspace().get() : nullptr);
}

AutoQuitChoice AutoQuitHistoryRow::menuSelection() const
{
    if (const auto url = resolvedBundleURL(); url && m_state)
        return m_state->autoQuitChoice(m_entry.bundleIdentifier, url);
    return AutoQuitChoices::fromRaw(m_entry.choiceRawValue).value_or(AutoQuitChoice::off);
}

void AutoQuitHistoryRow::chooseRule(AutoQuitChoice choice)
{
    const auto url = resolvedBundleURL();
    if (!url || !m_state)
        return;
    m_state->setAutoQuitChoice(choice, m_entry.bundleIdentifier, url);
    refresh();
}

void AutoQuitHistoryRow::refresh()
{
    elideName();
    const std::optional<QUrl> url = resolvedBundleURL();
    if (m_icon->bundleURL() != url)
        m_icon->setBundleURL(url);
    const SettingsMenuOption selection = historyRuleOption(menuSelection());
    if (!(m_picker->selection() == selection))
        m_picker->setSelection(selection);
    // Without a location no rule can be stored: the menu says so by being off.
    m_picker->setEnabled(url.has_value() && m_state && m_state->canSetAutoQuit(m_entry.bundleIdentifier, url));
    QPalette palette = m_time->palette();
    palette.setColor(QPalette::WindowText, QuaymarkThemeColors::secondaryText().resolve());
    m_time->setPalette(palette);
}

void AutoQuitHistoryRow::reopenApplication()
{
    if (!m_state)
        return;
    if (!AutoQuitReopening::launchTarget(m_entry, m_state->workspace().get(), AutoQuitReopening::desktopApplicationFolders())) {
        showFailure(AutoQuitReopening::failureMessage(AutoQuitReopenOutcome::notFound, m_entry.name));
        Q_EMIT reopenFinished(AutoQuitReopenOutcome::notFound);
        return;
    }
    QPointer<AutoQuitHistoryRow> self(this);
    const QString name = m_entry.name;
    QCoro::connect(AutoQuitReopening::reopen(m_state->workspace(), m_entry), this,
                   [self, name](AutoQuitReopenOutcome outcome) {
                       if (!self)
                           return;
                       if (outcome != AutoQuitReopenOutcome::opened)
                           self->showFailure(AutoQuitReopening::failureMessage(outcome, name));
                       Q_EMIT self->reopenFinished(outcome);
                   });
}

void AutoQuitHistoryRow::showFailure(const QString& message)
{
    m_launchErrorMessage = message;
    if (!m_alert) {
        m_alert = new QMessageBox(QMessageBox::Warning, AutoQuitReopening::failureTitle(), message, QMessageBox::NoButton, window());
        m_alert->setObjectName(QStringLiteral("autoQuitReopenFailure"));
        m_alert->addButton(QuaymarkL10n::string(QStringLiteral("common.ok"), QStringLiteral("OK")), QMessageBox::RejectRole);
        m_alert->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<AutoQuitHistoryRow> self(this);
        connect(m_alert, &QMessageBox::finished, this, [self] {
            if (self)
                self->m_launchErrorMessage.reset();
        });
    }
    // A second failure while the alert is up replaces its text.
    m_alert->setText(AutoQuitReopening::failureTitle());
    m_alert->setInformativeText(message);
    m_alert->open();
}

void AutoQuitHistoryRow::elideName()
{
    // One line: a long name is cut inside its column.
    const int available = m_name->width();
    const QString text = available > 0 ? m_name->fontMetrics().elidedText(m_entry.name, Qt::ElideRight, available) : m_entry.name;
    if (text != m_name->text())
        m_name->setText(text);
}

bool AutoQuitHistoryRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_name && event->type() == QEvent::Resize)
        elideName();
    if (watched == m_picker) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
            m_menuHovered = event->type() == QEvent::Enter;
            static_cast<AutoQuitHistoryPickerBorder*>(m_pickerBorder)->setHovered(m_menuHovered);
            break;
        case QEvent::Resize:
            m_pickerBorder->setGeometry(m_picker->rect());
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString AutoQuitHistoryRow::monthDayTimeFormat(const QLocale& locale)
{
    QString pattern = locale.dateTimeFormat(QLocale::ShortFormat);
    pattern = withoutField(pattern, QLatin1Char('y'));
    pattern = withoutField(pattern, QLatin1Char('s'));
    return pattern;
}

QString AutoQuitHistoryRow::timeText(const QDateTime& exitedAt, const QLocale& locale)
{
    return locale.toString(exitedAt.toLocalTime(), monthDayTimeFormat(locale));
}

QMessageBox* AutoQuitHistoryRow::alert() const
{
    return m_alert.data();
}

} // namespace quaymark
