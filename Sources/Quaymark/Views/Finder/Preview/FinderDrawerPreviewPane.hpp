#pragma once

#include "Models/Finder/FinderDrawerPreviewItem.hpp"
#include "Services/Finder/FinderDrawerOpenWithApp.hpp"
#include "Services/Finder/FinderDrawerPreviewText.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewPaneState.hpp"
#include "Views/Finder/Preview/FinderDrawerThumbnailLoader.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace quaymark {

class FinderDrawerPreviewButton;
class FinderDrawerThumbnailView;

// The Finder drawer's inspector column. For one item: its picture, the name (renamed in place),
// tag chips, the Open split button with its open-with menu, Duplicate, Move To, Share and Trash,
// and the metadata sections with the folder path. For several: a stack of pictures, the count,
// the count and total size, and the actions for several items. Blank for none. Every change to
// files goes through the inputs' callbacks. Main thread.
class FinderDrawerPreviewPane final : public QWidget {
    Q_OBJECT
public:
    using Urls = QList<QUrl>;
    using Items = QList<FinderDrawerPreviewItem>;

    static constexpr QSize kStackSize{296, 196};
    static constexpr QSize kStackThumbnailSize{232, 146};
    static constexpr int kMultiplePreviewMaximumWidth = 330;
    static constexpr int kMetadataLabelWidth = 82;

    // What the drawer gives the pane; an absent callback leaves its control without effect
    // (without `openFolder` the path's folders are disabled).
    struct Inputs {
        double panelFontSize = 13;
        std::function<void(const Urls&)> openItems;
        std::function<void(const Urls&)> duplicateItems;
        std::function<void(const Items&)> createFolderWithSelectedItems;
        std::function<bool(const Items&)> canCreateFolderWithSelectedItems;
        std::function<void(const Urls&, QWidget* anchor)> shareItems;
        std::function<void(const Urls&)> moveItems;
        std::function<void(const Items&)> trashItems;
        std::function<void(const FinderDrawerPreviewItem&, const QString& newName)> renameItem;
        std::function<void(const FinderDrawerPreviewItem&, const QStringList& tags)> showTagMenu;
        std::function<int(const QString& tag)> labelNumberForTag;
        std::function<void(const Urls&)> revealItems;
        std::function<void(const Urls&)> copyPaths;
        std::function<void(const QUrl& folder)> openFolder;

        // Where the pictures come from; defaults: the program's shared thumbnails and icons.
        FinderDrawerThumbnailLoader::Dependencies thumbnails;
        // The applications for a file; called off the main thread (it reads desktop entries).
        std::function<QList<FinderDrawerOpenWithApp>(const QUrl& file)> openWithApps;
        // The theme icon name of an application; called off the main thread beside the lookup.
        std::function<QString(const QUrl& application)> applicationIconName;
        std::function<void(const Urls& files, const QUrl& application)> openWithApplication;
        std::function<bool(const QUrl& file)> canChangeDefaultApp;
        // Opens the default-application editor for the item; `onDone` gets the new default's name.
        std::function<void(const FinderDrawerPreviewItem&, double panelFontSize, std::function<void(std::optional<QString>)> onDone)>
            openDefaultAppEditor;
        // Lets the user pick an application; `onSelection` gets its entry.
        std::function<void(const QString& title, std::function<void(const QUrl&)> onSelection)> chooseApplication;
    };

    FinderDrawerPreviewPane(Inputs inputs, FinderDrawerPreviewPaneState::Environment environment, QWidget* parent = nullptr);
    ~FinderDrawerPreviewPane() override;

    void setSelection(const FinderDrawerSelection& selection);
    // The selected URLs among the items on show, in selection order, as preview items.
    static FinderDrawerSelection selectionFor(const QList<QUrl>& selected, const QList<FinderDrawerFileItem>& shown);
    FinderDrawerPreviewPaneState& state() { return *m_state; }
    Inputs& inputs() { return m_inputs; }

    double titleSize() const { return std::max(m_inputs.panelFontSize, 10.0); }
    double secondarySize() const { return std::max(m_inputs.panelFontSize - 1, 9.0); }

    // Builds the open-with menu for the applications found (the pane shows it when the lookup ends).
    QMenu* makeOpenWithMenu(const FinderDrawerPreviewItem& item, const QList<FinderDrawerOpenWithApp>& apps, QWidget* parent,
                            const QStringList& iconNames = {});
    // The menu half's press: looks the applications up off the main thread, then shows the menu.
    void showOpenWithMenu(const FinderDrawerPreviewItem& item, QWidget* anchor);
    // The "Default App" row's edit button and the menu's entry.
    void openDefaultAppEditor(const FinderDrawerPreviewItem& item);
    void chooseOtherOpenWithApplication(const FinderDrawerPreviewItem& item);

    // The rename field while renaming.
    QLineEdit* renameField() const;

Q_SIGNALS:
    // The open-with menu is on show.
    void openWithMenuShown(QMenu* menu);

private:
    void scheduleRebuild();
    void rebuild();
    QWidget* singlePreview(const FinderDrawerPreviewItem& item);
    QWidget* multiplePreview(const Items& items);
    QWidget* titleBlock(const FinderDrawerPreviewItem& item, const FinderDrawerMetadataSnapshot& snapshot);
    QWidget* picture(const FinderDrawerPreviewItem& item);
    QWidget* fileNameActions(const FinderDrawerPreviewItem& item, const FinderDrawerMetadataSnapshot& snapshot);
    QWidget* singleActions(const FinderDrawerPreviewItem& item);
    QWidget* openSplitButton(const FinderDrawerPreviewItem& item);
    QWidget* secondaryActions(std::function<void(QWidget*)> share, std::function<void()> duplicate, std::function<void()> move,
                              std::function<void()> trash);
    // The row for these items: Share, Duplicate and Move with their URLs, Trash with the items.
    QWidget* secondaryActionsFor(const Items& items);
    FinderDrawerPreviewButton* actionButton(const QString& title, const QString& symbol, bool destructive, bool primary,
                                            bool iconOnly, std::function<void()> action);
    FinderDrawerPreviewButton* inlineIconButton(const QString& symbol, const QString& help, std::function<void()> action);
    QWidget* metadataSections(const FinderDrawerMetadataSnapshot& snapshot);
    QWidget* metadataRow(const FinderDrawerMetadataRow& row, const FinderDrawerMetadataSnapshot& snapshot);
    QWidget* locationPath(const QUrl& url);
    QWidget* tagChip(const QString& name);
    QColor tagColor(const QString& name) const;
    void commitRename(const FinderDrawerPreviewItem& item);
    void takeRenameFocus();
    void openWith(const FinderDrawerPreviewItem& item, const QUrl& application);

    Inputs m_inputs;
    FinderDrawerPreviewPaneState* m_state = nullptr;
    QVBoxLayout* m_root = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPointer<QLineEdit> m_renameField;
    QPointer<FinderDrawerThumbnailView> m_picture; // the single item's, kept across rebuilds
    QPointer<QMenu> m_openWithMenu;
    bool m_rebuildQueued = false;
    quint64 m_openWithGeneration = 0;
    int m_renameFocusTokenSeen = 0; // the rename focus token last handed to a field
};

} // namespace quaymark
