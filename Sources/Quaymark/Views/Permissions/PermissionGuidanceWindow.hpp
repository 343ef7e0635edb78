#pragma once

#include "Services/Permissions/PermissionGuidancePanel.hpp"

#include <QPointer>

#include <optional>

class QLabel;
class QPushButton;
class QWidget;

namespace quaymark {

class QuaymarkStandardPanel;

// The guidance as a small window of the program's own: which pane of the system's settings to
// open and what to switch on there. Nothing to drag outside an application bundle, so it names
// the program instead. Main thread only.
class PermissionGuidanceWindow final : public PermissionGuidancePanel {
public:
    PermissionGuidanceWindow();
    ~PermissionGuidanceWindow() override;

    void setLocaleIdentifier(const QString& identifier) override;
    void guide(PermissionGuidancePane pane, const QStringList& suggestedApplications, const QRect& sourceRect) override;
    void close(bool returnToPreviousApplication) override;

    bool isShown() const;
    std::optional<PermissionGuidancePane> pane() const { return m_pane; }
    // The window, created on first guidance (tests).
    QWidget* window() const;
    QString titleText() const;
    QString instructionText() const;

    // What to switch on in which pane, in the interface language.
    static QString title(PermissionGuidancePane pane);
    static QString instruction(PermissionGuidancePane pane, const QStringList& suggestedApplications);

private:
    void build();

    QPointer<QuaymarkStandardPanel> m_window;
    QLabel* m_title = nullptr;
    QLabel* m_instruction = nullptr;
    QString m_localeIdentifier = QStringLiteral("en");
    std::optional<PermissionGuidancePane> m_pane;
};

} // namespace quaymark
