#include "Views/BackgroundSounds/BackgroundSoundsPickerView.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkSymbolView.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/BackgroundSounds/BackgroundSoundCard.hpp"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace quaymark {

namespace {

// A row of equally wide slots (cards and fillers) with a fixed gap, every pixel left over going
// unused rather than to one of them.
class BackgroundSoundRow final : public QWidget {
public:
    BackgroundSoundRow(int spacing, QWidget* parent) : QWidget(parent), m_spacing(spacing) {}

    void addSlot(QWidget* widget)
    {
        m_slots.append(widget);
        placeSlots();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        placeSlots();
    }

private:
    void placeSlots()
    {
        const int count = int(m_slots.size());
        if (count == 0)
            return;
        const int slotWidth = std::max(0, (width() - m_spacing * (count - 1)) / count);
        for (int n = 0; n < count; ++n)
            m_slots[n]->setGeometry(n * (slotWidth + m_spacing), 0, slotWidth, height());
    }

    int m_spacing;
    QList<QWidget*> m_slots;
};

} // namespace

QList<QList<BackgroundSoundChoice>> BackgroundSoundsPickerView::choiceRows(const QList<BackgroundSoundChoice>& choices, int columns)
{
    QList<QList<BackgroundSoundChoice>> rows;
    if (columns <= 0)
        return rows;
    for (qsizetype start = 0; start < choices.size(); start += columns)
        rows.append(choices.mid(start, columns));
    return rows;
}

BackgroundSoundsPickerView::BackgroundSoundsPickerView(std::shared_ptr<const BackgroundSoundsStore> store, double panelFontSize,
                                                       std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_store(std::move(store)), m_panelFontSize(panelFontSize), m_onClose(std::move(onClose)),
      m_queue(std::make_unique<SerialQueue>(QStringLiteral("com.quaymark.backgroundSounds")))
{
    setObjectName(QStringLiteral("BackgroundSoundsPickerView"));
    setFixedSize(contentSize);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 4, 20, 14);
    layout->setSpacing(0);
    layout->addWidget(titleRow());
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(QStringLiteral("color: rgba(128, 128, 128, 60);"));
    layout->addWidget(divider);
    layout->addSpacing(18);

    auto* body = new QVBoxLayout;
    body->setSpacing(12);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("BackgroundSoundsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The grid sits on the window's own background.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    m_grid = new QWidget;
    m_grid->setObjectName(QStringLiteral("BackgroundSoundsGrid"));
    m_grid->setStyleSheet(QStringLiteral("#BackgroundSoundsGrid { background: transparent; }"));
    m_rows = new QVBoxLayout(m_grid);
    m_rows->setContentsMargins(2, 4, 2, 4);
    m_rows->setSpacing(12);
    m_rows->setAlignment(Qt::AlignTop);
    scroll->setWidget(m_grid);
    body->addWidget(scroll, 1);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("BackgroundSoundsError"));
    m_errorLabel->setWordWrap(true);
    const QFont errorFont = QuaymarkFont::system(std::max(m_panelFontSize - 2, 11.0));
    m_errorLabel->setFont(errorFont);
    m_errorLabel->setMaximumHeight(QFontMetrics(errorFont).lineSpacing() * 2);
    m_errorLabel->setStyleSheet(QStringLiteral("color: #ff3b30;"));
    m_errorLabel->hide();
    body->addWidget(m_errorLabel);
    layout->addLayout(body, 1);

    layout->addSpacing(10);
    layout->addWidget(footer());

    // Return is the footer's default action wherever the focus is inside the window.
    auto* returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    auto* enterKey = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    for (QShortcut* shortcut : {returnKey, enterKey}) {
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, m_doneButton, &QPushButton::click);
    }

    // Back from the settings (a sound downloaded there): read the sounds again.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshChoices();
    });
    refreshChoices();
}

BackgroundSoundsPickerView::~BackgroundSoundsPickerView()
{
    if (m_downloadPrompt)
        delete m_downloadPrompt.data();
}

QWidget* BackgroundSoundsPickerView::titleRow()
{
    auto* row = new QWidget(this);
    row->setMinimumHeight(36);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(7);
    line->addStretch();
    auto* symbol = new QuaymarkSymbolView(QStringLiteral("ear.and.waveform"), 15, row);
    symbol->setColor(QuaymarkThemeColors::secondaryText());
    symbol->setFixedSize(18, 18);
    line->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* title = new QLabel(QuaymarkL10n::string(QStringLiteral("backgroundSounds.choose"), QStringLiteral("Choose Background Sound")), row);
    title->setObjectName(QStringLiteral("BackgroundSoundsTitle"));
    title->setFont(QuaymarkFont::system(13, QFont::DemiBold));
    line->addWidget(title, 0, Qt::AlignVCenter);
    line->addStretch();
    return row;
}

QWidget* BackgroundSoundsPickerView::footer()
{
    auto* row = new QWidget(this);
    row->setFont(QuaymarkFont::system(std::max(m_panelFontSize - 1, 12.0), QFont::Medium));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addStretch();
    m_doneButton = new QPushButton(QuaymarkL10n::string(QStringLiteral("common.done"), QStringLiteral("Done")), row);
    m_doneButton->setObjectName(QStringLiteral("BackgroundSoundsDone"));
    m_doneButton->setDefault(true);
    m_doneButton->setFont(row->font());
    connect(m_doneButton, &QPushButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    line->addWidget(m_doneButton);
    return row;
}

QList<QWidget*> BackgroundSoundsPickerView::rowWidgets() const
{
    QList<QWidget*> rows;
    for (int n = 0; n < m_rows->count(); ++n) {
        if (QWidget* widget = m_rows->itemAt(n)->widget())
            rows.append(widget);
    }
    return rows;
}

void BackgroundSoundsPickerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first appearance follows the read made at creation.
    if (std::exchange(m_shownOnce, true))
        refreshChoices();
}

void BackgroundSoundsPickerView::refreshChoices()
{
    QPointer<BackgroundSoundsPickerView> view(this);
    m_queue->async([view, store = m_store] {
        Reading reading;
        if (store) {
            reading.choices = store->choices();
            reading.selectedName = store->selectedSoundName();
        }
        QMetaObject::invokeMethod(
            qApp, [view = std::move(view), reading = std::move(reading)] {
                if (!view)
                    return;
                view->applyReading(reading);
                Q_EMIT view->updated();
            },
            Qt::QueuedConnection);
    });
}

void BackgroundSoundsPickerView::choose(const BackgroundSoundChoice& choice)
{
    QPointer<BackgroundSoundsPickerView> view(this);
    m_queue->async([view, store = m_store, choice] {
        Outcome outcome;
        outcome.chosen = choice;
        if (store) {
            outcome.reading.choices = store->choices();
            outcome.reading.selectedName = store->selectedSoundName();
        }
        const auto refreshed = std::find_if(outcome.reading.choices.cbegin(), outcome.reading.choices.cend(),
                                            [&](const BackgroundSoundChoice& c) { return c.id == choice.id; });
        if (refreshed != outcome.reading.choices.cend())
            outcome.chosen = *refreshed;
        // A sound that is not downloaded is never handed to the store.
        if (outcome.chosen.isInstalled())
            outcome.selection = store ? store->select(outcome.chosen)
                                      : std::expected<void, BackgroundSoundsError>(std::unexpected(BackgroundSoundsError::selectionFailed));
        QMetaObject::invokeMethod(
            qApp, [view = std::move(view), outcome = std::move(outcome)] {
                if (!view)
                    return;
                view->applyOutcome(outcome);
                Q_EMIT view->updated();
            },
            Qt::QueuedConnection);
    });
}

void BackgroundSoundsPickerView::applyReading(const Reading& reading)
{
    const bool sameList = reading.choices == m_choices;
    m_choices = reading.choices;
    m_selectedName = reading.selectedName;
    if (!sameList)
        rebuildGrid();
    applySelection();
    if (m_selectedName) {
        const bool installed = std::any_of(m_choices.cbegin(), m_choices.cend(), [&](const BackgroundSoundChoice& c) {
            return c.systemName == *m_selectedName && c.isInstalled();
        });
        if (installed)
            setErrorMessage(std::nullopt);
    }
}

void BackgroundSoundsPickerView::applyOutcome(const Outcome& outcome)
{
    applyReading(outcome.reading);
    if (!outcome.selection) {
        showDownloadPrompt();
        return;
    }
    if (*outcome.selection) {
        m_selectedName = outcome.chosen.systemName;
        setErrorMessage(std::nullopt);
        applySelection();
    } else {
        setErrorMessage(localizedDescription(outcome.selection->error()));
    }
}

void BackgroundSoundsPickerView::applySelection()
{
    for (BackgroundSoundCard* card : std::as_const(m_cards))
        card->setSelected(m_selectedName && *m_selectedName == card->choice().systemName);
}

void BackgroundSoundsPickerView::setErrorMessage(std::optional<QString> message)
{
    m_errorMessage = std::move(message);
    m_errorLabel->setText(m_errorMessage.value_or(QString()));
    m_errorLabel->setVisible(m_errorMessage.has_value());
}

void BackgroundSoundsPickerView::rebuildGrid()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_cards.clear();
    // A hovered card that is gone is no longer hovered.
    m_hoveredChoiceID.reset();
    for (const QList<BackgroundSoundChoice>& row : choiceRows(m_choices, choiceColumnCount)) {
        auto* rowWidget = new BackgroundSoundRow(12, m_grid);
        int height = BackgroundSoundCard::kMinimumHeight;
        for (const BackgroundSoundChoice& choice : row) {
            auto* card = new BackgroundSoundCard(choice, m_panelFontSize, rowWidget);
            connect(card, &QAbstractButton::clicked, this, [this, choice] { choose(choice); });
            connect(card, &BackgroundSoundCard::hoverEntered, this, [this](const QString& id) { setHovered(id, true); });
            connect(card, &BackgroundSoundCard::hoverLeft, this, [this](const QString& id) { setHovered(id, false); });
            rowWidget->addSlot(card);
            height = std::max(height, card->sizeHint().height());
            m_cards.insert(choice.id, card);
        }
        // Clear fillers keep every card of a short last row as wide as the others.
        for (qsizetype missing = choiceColumnCount - row.size(); missing > 0; --missing) {
            auto* filler = new QWidget(rowWidget);
            filler->setObjectName(QStringLiteral("BackgroundSoundsFiller"));
            rowWidget->addSlot(filler);
        }
        rowWidget->setFixedHeight(height);
        m_rows->addWidget(rowWidget);
    }
}

void BackgroundSoundsPickerView::setHovered(const QString& id, bool entered)
{
    if (entered)
        m_hoveredChoiceID = id;
    else if (m_hoveredChoiceID == id)
        m_hoveredChoiceID.reset();
    for (BackgroundSoundCard* card : std::as_const(m_cards))
        card->setHovered(m_hoveredChoiceID && *m_hoveredChoiceID == card->choice().id);
}

void BackgroundSoundsPickerView::showDownloadPrompt()
{
    if (m_downloadPrompt)
        return;
    auto* alert = new QMessageBox(this);
    alert->setObjectName(QStringLiteral("BackgroundSoundsDownloadPrompt"));
    alert->setIcon(QMessageBox::NoIcon);
    alert->setText(QuaymarkL10n::string(QStringLiteral("backgroundSounds.downloadPrompt"),
                                        QStringLiteral("Download this sound in System Settings > Accessibility > Audio > Background Sounds.")));
    QPushButton* cancel = alert->addButton(QuaymarkL10n::string(QStringLiteral("common.cancel"), QStringLiteral("Cancel")),
                                           QMessageBox::RejectRole);
    QPushButton* proceed = alert->addButton(QuaymarkL10n::string(QStringLiteral("common.continue"), QStringLiteral("Continue")),
                                            QMessageBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("BackgroundSoundsPromptCancel"));
    proceed->setObjectName(QStringLiteral("BackgroundSoundsPromptContinue"));
    alert->setDefaultButton(proceed);
    alert->setEscapeButton(cancel);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QMessageBox::buttonClicked, this, [this, proceed](QAbstractButton* button) {
        if (button != proceed)
            return;
        // The settings open and the picker closes, whether or not they could be opened.
        if (m_store) {
            auto opening = m_store->openSystemSettings();
            Q_UNUSED(opening);
        }
        if (m_onClose)
            m_onClose();
    });
    m_downloadPrompt = alert;
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
    Q_EMIT updated();
}

} // namespace quaymark
