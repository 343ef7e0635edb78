#pragma once

#include "Persistence/SystemMotionDefaultSettings.hpp"
#include "Services/SystemMotion/MotionDefaultsError.hpp"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace quaymark {

class Scheduler;
class SystemMotionEffectsAllSelectionButton;
class SystemMotionEffectsOptionCard;

// The motion options chooser: every option as a tickable card, two to a row, a select-all control,
// Cancel and Done. Done stores the ticks through `save`; success closes, a failure shows its text.
// Main thread.
class SystemMotionEffectsSettingsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{550, 620};
    using Save = std::function<QCoro::Task<MotionDefaultsResult>(QSet<QString> selectedIDs)>;

    // storedIDs: the stored choice; scheduler turns the busy ring (none: no ring).
    SystemMotionEffectsSettingsView(double panelFontSize, const QSet<QString>& storedIDs, Save save, std::function<void()> onClose,
                                    Scheduler* scheduler = nullptr, QWidget* parent = nullptr);
    ~SystemMotionEffectsSettingsView() override;

    // The options cut into consecutive pairs; an odd count leaves one in the last row.
    static QList<QList<SystemMotionEffectOption>> optionRows(const QList<SystemMotionEffectOption>& options);
    static QString optionSymbolName(const QString& optionID);
    // The note above the options on how far their effects can be relied on.
    static QString noticeText();

    // On the user's own desktop only Reduce Motion (the desktop's animation switch) exists: the
    // other options are shown unavailable, with this reason as their tooltip. Empty: all are.
    void setOnlyDesktopMotion(const QString& reason);
    const QString& unavailableReason() const { return m_unavailableReason; }
    // Whether the option's card can be chosen now.
    bool isOptionAvailable(const QString& optionID) const;

    const QSet<QString>& selectedIDs() const { return m_selectedIDs; }
    bool isSaving() const { return m_isSaving; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    void toggle(const QString& optionID);
    void selectAll();
    void saveSelection();

    SystemMotionEffectsOptionCard* card(const QString& optionID) const { return m_cards.value(optionID); }
    SystemMotionEffectsAllSelectionButton* allSelectionButton() const { return m_allButton; }
    QPushButton* doneButton() const { return m_doneButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QLabel* errorLabel() const { return m_errorLabel; }

private:
    QWidget* makeTitleRow();
    QWidget* makeOptionList();
    QWidget* makeFooter();
    void refresh();

    double m_panelFontSize;
    Save m_save;
    std::function<void()> m_onClose;
    Scheduler* m_scheduler;
    QList<SystemMotionEffectOption> m_options;
    QSet<QString> m_selectedIDs;
    QString m_unavailableReason;
    std::optional<QString> m_hoveredOptionID;
    bool m_isSaving = false;
    std::optional<QString> m_errorMessage;

    QHash<QString, SystemMotionEffectsOptionCard*> m_cards;
    SystemMotionEffectsAllSelectionButton* m_allButton = nullptr;
    QWidget* m_savingRow = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_doneButton = nullptr;
    QLabel* m_noticeLabel = nullptr;
    QLabel* m_errorLabel = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quaymark
