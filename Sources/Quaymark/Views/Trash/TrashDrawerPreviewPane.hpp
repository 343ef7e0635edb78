#pragma once

#include "Models/Trash/TrashItem.hpp"
#include "Views/Trash/TrashInlineConfirmation.hpp"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quaymark {

class DrawerFilledButton;
class FinderDrawerPreviewValueLabel;
class FinderDrawerThumbnailView;

// The Trash drawer's detail side for one item: its thumbnail and name, Put Back and Delete
// Permanently (behind an inline confirmation), and the item's kind and dates. It holds no model:
// the drawer view sets the item, whether an action runs (every action button is then disabled)
// and whether this item's deletion waits for confirmation, and acts on the signals. Scrolls
// vertically without a scroll bar when taller than its space.
class TrashDrawerPreviewPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 14;
    static constexpr int kSectionSpacing = 16;
    static constexpr int kHeaderSpacing = 12;
    static constexpr int kThumbnailMinimumHeight = 180;
    static constexpr int kThumbnailMaximumHeight = 220;
    static constexpr int kTitleLineLimit = 3;
    static constexpr int kActionSpacing = 8;
    static constexpr int kActionTopSpace = 8;
    static constexpr int kButtonHeight = 30;
    static constexpr int kDeleteButtonWidth = 34;
    static constexpr int kButtonPadding = 12;
    static constexpr double kButtonSymbolSize = 16;
    static constexpr double kButtonCornerRadius = 7;
    static constexpr double kDeleteFillOpacity = 0.06;
    static constexpr int kInfoSpacing = 8;
    static constexpr int kInfoVerticalSpace = 10;
    static constexpr int kInfoLabelWidth = 82;
    static constexpr int kInfoValueLineLimit = 2;

    TrashDrawerPreviewPane(const TrashItem& item, double panelFontSize, QWidget* parent = nullptr);

    void setItem(const TrashItem& item);
    void setBusy(bool busy);
    void setConfirming(bool confirming);
    const TrashItem& item() const { return m_item; }
    bool isBusy() const { return m_busy; }
    bool isConfirming() const { return m_confirmation != nullptr; }

    // Title and section heading; Put Back, the delete icon and the information lines.
    static double titleFontSize(double panelFontSize) { return std::max(panelFontSize, 10.0); }
    static double detailFontSize(double panelFontSize) { return std::max(panelFontSize - 1, 9.0); }
    // The item's type description from its name alone (no file is read); none when the name
    // tells no type.
    static std::optional<QString> kindText(const TrashItem& item);
    // A date as the information lines show it: abbreviated date, short time, current language.
    static QString dateText(const QDateTime& date);

    struct InfoLine {
        QString label;
        QString value;
        bool operator==(const InfoLine&) const = default;
    };
    // The information lines of an item in their order: kind, deletion, modification, each only
    // when known.
    static QList<InfoLine> infoLines(const TrashItem& item);

    QScrollArea* scrollArea() const { return m_scroll; }
    FinderDrawerThumbnailView* thumbnailView() const { return m_thumbnail; }
    FinderDrawerPreviewValueLabel* titleLabel() const { return m_title; }
    QWidget* infoSection() const { return m_info; }
    DrawerFilledButton* putBackButton() const { return m_putBack; }
    DrawerFilledButton* deleteButton() const { return m_delete; }
    TrashInlineConfirmation* confirmation() const { return m_confirmation; }
    // The shown information lines' label and value widgets, in order.
    QList<QPair<QLabel*, FinderDrawerPreviewValueLabel*>> infoRows() const { return m_infoRows; }

Q_SIGNALS:
    void restoreRequested(const TrashItem& item);
    void deleteAsked(const QString& itemID);
    void deleteCancelled();
    void deleteConfirmed(const TrashItem& item);

private:
    void buildHeader(QVBoxLayout* content);
    void buildTitle();
    void buildActions(QVBoxLayout* content);
    // Put Back at its whole title's width.
    void sizePutBack();
    void rebuildInfo();

    TrashItem m_item;
    double m_panelFontSize;
    bool m_busy = false;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_header = nullptr;
    FinderDrawerThumbnailView* m_thumbnail = nullptr;
    FinderDrawerPreviewValueLabel* m_title = nullptr;
    QWidget* m_actions = nullptr;
    QHBoxLayout* m_actionLayout = nullptr;
    DrawerFilledButton* m_putBack = nullptr;
    DrawerFilledButton* m_delete = nullptr;
    QPointer<TrashInlineConfirmation> m_confirmation;
    QWidget* m_info = nullptr;
    QVBoxLayout* m_infoLayout = nullptr;
    QList<QPair<QLabel*, FinderDrawerPreviewValueLabel*>> m_infoRows;
};

} // namespace quaymark
