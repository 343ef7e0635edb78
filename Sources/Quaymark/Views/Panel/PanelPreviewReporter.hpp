#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QScreen;

namespace quaymark {

// What decides whether a window is an active preview.
struct PanelPreviewWindowFacts {
    bool exists = false;
    bool visible = false;
    bool minimized = false;
    bool applicationActive = false;
    bool key = false;
    bool main = false;
    bool occlusionVisible = false;

    bool operator==(const PanelPreviewWindowFacts&) const = default;
};

namespace PanelPreviewActivity {
// Exists, visible, not minimised, the application active, and key, main or not covered.
bool isActive(const PanelPreviewWindowFacts& facts);
} // namespace PanelPreviewActivity

// An invisible view inside a window that keeps the panel on screen while the user works in that
// window: it reports the window, under its preview identifier, as an active preview or not, on
// every change of the window's activation, visibility and minimising and of the application's
// activation. A reporter that goes away while its window stays visible hands over to another
// reporter of the same identifier; when none takes over within the turn, it reports inactive,
// so the panel never stays at the preview's level. Main thread.
class PanelPreviewReporter : public QWidget {
    Q_OBJECT
public:
    // active, identifier, the window's screen (null for none or when inactive).
    using Sink = std::function<void(bool active, const QString& previewID, QScreen* screen)>;

    explicit PanelPreviewReporter(QString previewID, QWidget* parent = nullptr);
    ~PanelPreviewReporter() override;

    const QString& previewID() const { return m_previewID; }
    // Copies the identifier and follows the window it is in now.
    void updatePreviewID(const QString& previewID);
    QWidget* trackedWindow() const { return m_trackedWindow; }
    // What the reporter reads of its window now.
    PanelPreviewWindowFacts facts() const;

    // Where reports go; the default tells the shared panel controller. Tests install their own.
    static void setSink(Sink sink);
    // Where the facts come from; the default reads the window and the application.
    static void setFactsReader(std::function<PanelPreviewWindowFacts(const QWidget* window)> reader);
    // How many reporters of the identifier exist now.
    static int liveReporters(const QString& previewID);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshWindow();
    void addObservers();
    void removeObservers();
    void updatePreviewVisibility();
    // One turn later, as the window's notifications reach the reporter.
    void later(void (PanelPreviewReporter::*step)());
    void reportInactive();
    static void report(bool active, const QString& previewID, QScreen* screen);

    QString m_previewID;
    QPointer<QWidget> m_trackedWindow;
    QList<QMetaObject::Connection> m_observers;
    bool m_observingWindow = false;
};

} // namespace quaymark
