#pragma once

#include <QLabel>
#include <QUrl>

namespace quaymark {

class SettingsView;

// The summary line of one permission: its explanation, then a "Details" link. The details link
// (matched by its scheme alone) selects the permission's details sheet through the view; any
// other link opens the desktop's usual way.
class PermissionSummaryLabel final : public QLabel {
    Q_OBJECT
public:
    static inline const QString detailsScheme = QStringLiteral("quaymark-permission-details");
    static inline const QString detailsLink = QStringLiteral("quaymark-permission-details://open");

    // `detailsID` is what the view's selectedPermissionDetails takes; `title` names the entry in
    // the hover tip.
    PermissionSummaryLabel(SettingsView& view, QString detailsID, const QString& title, const QString& summary,
                           QWidget* parent = nullptr);

    const QString& detailsID() const { return m_detailsID; }
    // True when the link was the details link and the selection was made; else the link was
    // handed to the desktop.
    bool openLink(const QUrl& link);
    // The rich text shown: the summary, a space and the link, each in its colour.
    static QString richText(const QString& summary);
    // Wide enough to fill its row; the row gives it what it has.
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    SettingsView& m_view;
    QString m_detailsID;
    QString m_summary;
};

} // namespace quaymark
