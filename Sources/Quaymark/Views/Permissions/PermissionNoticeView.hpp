#pragma once

#include "Models/Permissions/QuaymarkPermission.hpp"
#include "Persistence/QuaymarkSetting.hpp"

#include <QList>
#include <QString>
#include <QWidget>

namespace quaymark {

// The panel's notice of a user action the permissions stopped: a card naming the feature and the
// permissions it lacks, with a dismiss button. Hidden until a blocked action shows it; the next
// blocked action replaces its text.
class PermissionNoticeView : public QWidget {
    Q_OBJECT
public:
    explicit PermissionNoticeView(QWidget* parent = nullptr);

    // Shows the notice for the feature and what it still lacks.
    void present(const QString& featureName, const QList<QuaymarkPermission>& missing);
    void dismiss();

    const QString& message() const { return m_message; }
    QRectF dismissButtonFrame() const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The permission as the user finds it in the system's settings.
    static QString displayName(const QuaymarkPermission& permission);
    // "<feature> needs <permission> and <permission>."
    static QString messageText(const QString& featureName, const QList<QuaymarkPermission>& missing);

Q_SIGNALS:
    // Shown or dismissed: the panel places the card again.
    void presentationChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double fontSize() const;
    double headerHeight() const;
    QRectF messageFrame(double width) const;

    QString m_message;
    QuaymarkSetting<double> m_panelFontSize{QStringLiteral("Quaymark.panelFontSize"), 14};
    bool m_hoversDismiss = false;
    bool m_pressedDismiss = false;
};

} // namespace quaymark
