#pragma once

#include "Foundation/SerialQueue.hpp"
#include "Models/Finder/FinderDrawerPreviewItem.hpp"
#include "Services/Browsers/BrowserDefaultAppService.hpp"
#include "Services/Finder/FinderDrawerDefaultAppService.hpp"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class QuaymarkRuntimeStore;

// The text sizes and colours of the editor's summary cards, chips and badges.
struct FinderDrawerDefaultAppEditorStyle {
    double cardTitle = 0;
    double cardCount = 0;
    double chip = 0;
    double currentBadge = 0;
    double emptyText = 0;
    double list = 0;      // the lists' text and the error line
    double groupTitle = 0;

    static FinderDrawerDefaultAppEditorStyle sizes(double panelFontSize);

    struct Fill {
        QColor color;
        double borderWidth = 0;
        QColor border;
        bool operator==(const Fill&) const = default;
    };
    // `primary` the label colour, `accent` the theme accent.
    static Fill card(bool dark, const QColor& primary, const QColor& accent);
    static Fill chipFill(bool dark, const QColor& primary, const QColor& accent);
    static QColor currentBadgeFill(const QColor& primary);
    static QColor withOpacity(QColor color, double opacity);

    // ".pdf" for "pdf".
    static QString chipText(const QString& fileExtension);
    // "4 formats", "2 browsers".
    static QString formatCount(qsizetype count);
    static QString browserCount(qsizetype count);
};

// The default-application editor's state and actions, without widgets: the category chosen on
// the left, the applications or browsers offered on the right, the unsaved picks, and the saving
// with its retry prompts. Lists are loaded and changes saved off the main thread; results come
// back to the main thread, and a list that arrives after the category changed is dropped.
class FinderDrawerDefaultAppEditorState final : public QObject {
    Q_OBJECT
public:
    static inline const QString browserCategoryID = QStringLiteral("browser");
    static inline const QString lastSelectedTypeKey = QStringLiteral("FinderDrawerDefaultAppEditor.lastSelectedTypeID");

    struct Dependencies {
        std::shared_ptr<platform::AppBindings> bindings;
        std::shared_ptr<BrowserDefaultAppService> browsers;
        // The retry questions of a save; none: skip.
        std::function<FinderDrawerDefaultAppFailureChoice(const FinderDrawerDefaultAppFailurePrompt&)> fileRetryPrompt;
        std::function<BrowserDefaultAppFailureChoice(const BrowserDefaultAppFailurePrompt&)> browserRetryPrompt;
        // Opens the application picker; its callback runs on the main thread, at most once.
        std::function<void(const QString& title, std::function<void(const QUrl&)> onSelection)> chooseApplication;
        QuaymarkRuntimeStore* runtimeStore = nullptr; // none: nothing remembered
        // Runs on the main thread once a save has set defaults (all, or those before a failure).
        std::function<void()> defaultsChanged;
        // Where sample files go; empty: the system's temporary folder.
        QString temporaryRoot;
    };

    FinderDrawerDefaultAppEditorState(std::optional<FinderDrawerPreviewItem> item, double panelFontSize,
                                      std::function<void(std::optional<QString>)> onDone, Dependencies dependencies,
                                      QObject* parent = nullptr);
    ~FinderDrawerDefaultAppEditorState() override;

    // "browser" or the id of a common type.
    static bool isKnownTypeID(const QString& id);
    // The remembered category, when it is not empty and still known.
    static std::optional<QString> storedSelectedTypeID(const QuaymarkRuntimeStore* runtimeStore);
    // The item's type, else the remembered category while known, else the first common type.
    static std::optional<QString> initialTypeID(const std::optional<FinderDrawerPreviewItem>& item,
                                                const QuaymarkRuntimeStore* runtimeStore);

    std::optional<FinderDrawerPreviewItem> item;
    double panelFontSize = 13;
    std::function<void(std::optional<QString>)> onDone;

    std::optional<QString> selectedTypeID;
    std::optional<QUrl> selectedAppURL;
    QSet<QString> currentFileDefaultAppPaths;
    QList<FinderDrawerOpenWithApp> visibleApps;
    QList<BrowserDefaultApplication> browserApps;
    std::optional<BrowserDefaultApplication> selectedBrowserApp;
    std::optional<BrowserDefaultApplication> browserDraftApp;
    BrowserDefaultStatus browserStatus;
    bool isLoadingBrowsers = false;
    bool isLoadingApps = false;
    QHash<QString, QUrl> draftAppURLsByTypeID;
    bool isSaving = false;
    std::optional<QString> errorText;

    std::optional<FinderDrawerDefaultAppType> selectedType() const;
    bool hasPendingChanges() const;
    bool isSelected(const FinderDrawerOpenWithApp& app) const;
    bool isCurrentDefault(const FinderDrawerOpenWithApp& app) const;
    bool isCurrentDefaultBrowser(const BrowserDefaultApplication& browser) const;
    bool isSelectedBrowser(const BrowserDefaultApplication& browser) const;
    // The item's lowercased extension is one of the type's.
    bool marksItemType(const FinderDrawerDefaultAppType& type) const;

    // A type row or the browser button: switches (dropping every pick) and reloads, or on the
    // selected category only clears the error; a known category is remembered.
    void selectCategory(const QString& id);
    void beginCategorySelection(const QString& id);
    void rememberSelectedApp(const QUrl& appURL);
    void selectApp(const FinderDrawerOpenWithApp& app);
    void selectBrowser(const BrowserDefaultApplication& browser);
    void chooseOtherApplication();
    // The picker's answer: links resolved off the main thread, added when not listed, picked.
    void handleChosenApplication(const QUrl& url);

    void loadAppsForSelectedType();
    void loadBrowserApps();
    struct Change {
        FinderDrawerDefaultAppType type;
        QUrl applicationURL;
        std::optional<QUrl> referenceURL;
    };
    QList<Change> pendingChanges() const;
    void save();

Q_SIGNALS:
    // Any field changed.
    void changed();
    // A save, a load or a pick finished its work (tests wait for it).
    void settled();

private:
    QCoro::Task<void> loadApps(quint64 generation, FinderDrawerDefaultAppType type);
    QCoro::Task<void> discoverBrowsers();
    QCoro::Task<void> refreshBrowserStatus();
    QCoro::Task<void> runSave(QList<Change> changes, std::optional<BrowserDefaultApplication> browser);
    QCoro::Task<void> addChosen(QUrl url);
    std::optional<QString> itemExtension() const;

    Dependencies m_dependencies;
    FinderDrawerDefaultAppService m_fileService;
    std::shared_ptr<SerialQueue> m_queue;
    quint64 m_loadGeneration = 0;
};

} // namespace quaymark
