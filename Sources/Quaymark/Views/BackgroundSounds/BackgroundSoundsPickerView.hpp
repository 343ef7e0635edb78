#pragma once

#include "Services/BackgroundSounds/BackgroundSoundsStore.hpp"

#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quaymark {

class BackgroundSoundCard;
class SerialQueue;

// The picker's content: the sounds as a grid of cards, the selected one marked, a click selecting
// a downloaded sound or asking to download one in the settings. The store is read off the main
// thread, one call after another in the order asked; results come back to the view in that order.
class BackgroundSoundsPickerView final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{550, 680};
    static constexpr int choiceColumnCount = 4;

    // Consecutive groups of `columns` choices, in list order.
    static QList<QList<BackgroundSoundChoice>> choiceRows(const QList<BackgroundSoundChoice>& choices, int columns);

    BackgroundSoundsPickerView(std::shared_ptr<const BackgroundSoundsStore> store, double panelFontSize, std::function<void()> onClose,
                               QWidget* parent = nullptr);
    ~BackgroundSoundsPickerView() override;

    double panelFontSize() const { return m_panelFontSize; }
    const QList<BackgroundSoundChoice>& choices() const { return m_choices; }
    const std::optional<QString>& selectedName() const { return m_selectedName; }
    const std::optional<QString>& hoveredChoiceID() const { return m_hoveredChoiceID; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool showsDownloadPrompt() const { return m_downloadPrompt != nullptr; }

    // Reads the sounds and the selection again.
    void refreshChoices();
    // A click on a card: refreshes, then selects the (refreshed) choice or asks to download it.
    void choose(const BackgroundSoundChoice& choice);

    // The parts, for tests.
    BackgroundSoundCard* card(const QString& id) const { return m_cards.value(id); }
    QList<QWidget*> rowWidgets() const;
    QPushButton* doneButton() const { return m_doneButton; }
    QLabel* errorLabel() const { return m_errorLabel; }
    QMessageBox* downloadPrompt() const { return m_downloadPrompt; }

Q_SIGNALS:
    // After every result the view has taken in (a refresh or a choice).
    void updated();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Reading {
        QList<BackgroundSoundChoice> choices;
        std::optional<QString> selectedName;
    };
    struct Outcome {
        Reading reading;
        BackgroundSoundChoice chosen;
        // Set only when the chosen sound was handed to the store.
        std::optional<std::expected<void, BackgroundSoundsError>> selection;
    };

    QWidget* titleRow();
    QWidget* footer();
    void rebuildGrid();
    void applyReading(const Reading& reading);
    void applyOutcome(const Outcome& outcome);
    void applySelection();
    void setErrorMessage(std::optional<QString> message);
    void showDownloadPrompt();
    void setHovered(const QString& id, bool entered);

    std::shared_ptr<const BackgroundSoundsStore> m_store;
    double m_panelFontSize;
    std::function<void()> m_onClose;
    std::unique_ptr<SerialQueue> m_queue;

    QList<BackgroundSoundChoice> m_choices;
    std::optional<QString> m_selectedName;
    std::optional<QString> m_hoveredChoiceID;
    std::optional<QString> m_errorMessage;

    QWidget* m_grid = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QHash<QString, BackgroundSoundCard*> m_cards;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_doneButton = nullptr;
    QPointer<QMessageBox> m_downloadPrompt;
    bool m_shownOnce = false;
};

} // namespace quaymark
