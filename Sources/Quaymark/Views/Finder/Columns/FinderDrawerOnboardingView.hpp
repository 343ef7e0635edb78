#pragma once

#include "Foundation/Animator.hpp"
#include "Models/Finder/FinderDrawerFolder.hpp"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quaymark {

class Scheduler;

// The Finder drawer's first-use view, shown while its folders are not yet tiled: a title, a small
// picture of the switch (the first folders as a sidebar list, an arrow, the same folders as
// columns) and the "Unfold Finder" button. Once unfolding has begun (`expanded`) the folder
// headers travel from the sidebar list to their places in the tiled grid while empty column cards
// fade in; 1.3 s later, or at once where motion is not allowed, it calls `finishUnfolding`.
// The run is one animation on the shared Animator; it ends without effect when `expanded` turns
// false again or the view goes. Main thread.
class FinderDrawerOnboardingView final : public QWidget {
    Q_OBJECT
public:
    // One folder's place in the tiled grid.
    struct RowFrame {
        FinderDrawerFolder folder;
        int index = 0; // among all folders, from 0
        int row = 0;   // tiled row, from 0
        double x = 0;  // leading offset inside the row
        double width = 0;

        bool operator==(const RowFrame& other) const
        {
            return folder.id == other.folder.id && index == other.index && row == other.row && x == other.x && width == other.width;
        }
    };

    struct Inputs {
        QList<FinderDrawerFolder> folders;
        bool isLoading = false;
        bool expanded = false;
        double panelFontSize = 13;
        std::function<double(const FinderDrawerFolder&)> columnWidth;
        std::function<void()> beginUnfolding;
        std::function<void()> finishUnfolding;
        QPointer<QWidget> searchField; // shown while expanded
    };

    static constexpr double kTitleRowHeight = 52;
    static constexpr double kHeaderHeight = 52;
    static constexpr double kFooterHeight = 56;
    static constexpr double kSidebarWidth = 156;
    static constexpr double kArrowWidth = 32;
    static constexpr double kSpacing = 8;
    static constexpr int kFoldedVisibleHeaders = 3;
    static constexpr double kUnfoldSeconds = 1.3;
    static constexpr double kHeaderSeconds = 0.8;
    static constexpr double kHeaderStaggerSeconds = 0.06;
    static constexpr int kHeaderStaggerLimit = 5;
    static constexpr double kCardSeconds = 0.3;
    static constexpr double kCardDelaySeconds = 0.55;

    // Geometry (all in points).
    static QList<RowFrame> rowFrames(const QList<FinderDrawerFolder>& folders,
                                     const std::function<double(const FinderDrawerFolder&)>& columnWidth);
    static double sidebarRowHeight(double panelFontSize);
    static double tileHeight(double stageHeight, qsizetype tiledRowCount);
    static double contentWidth(double stageWidth, const QList<RowFrame>& frames);
    static double stripWidth(double stageWidth);
    static double skeletonBarWidth(int index, double width);
    static double sidebarFadeStop(double rowHeight, double height);
    // A header's place folded (in the sidebar list) and unfolded (atop its column).
    static QRectF foldedHeaderFrame(const RowFrame& frame, double rowHeight);
    static QRectF expandedHeaderFrame(const RowFrame& frame, double tileHeight);
    static QRectF cardFrame(const RowFrame& frame, double tileHeight);
    // How far a header and the cards have moved `elapsed` seconds into the unfold, 0 to 1.
    static double headerProgress(int index, double elapsed);
    static double cardProgress(double elapsed);

    FinderDrawerOnboardingView(Scheduler& scheduler, std::function<bool()> motionAllowed, QWidget* parent = nullptr);
    ~FinderDrawerOnboardingView() override;

    // New inputs; a change of `expanded` starts or cancels the unfold.
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return m_inputs; }

    QPushButton* unfoldButton() const { return m_unfold; }
    QStringList folderNames() const;
    // Seconds into the unfold shown now (0 folded; the end once it has run).
    double unfoldElapsed() const { return m_elapsed; }
    bool isUnfoldRunning() const { return m_animator.isAnimating(); }
    // Where the header of the folder at `index` is drawn now, in stage coordinates, and how opaque.
    QRectF headerFrame(int index) const;
    double headerOpacity(int index) const;
    QSizeF stageSize() const;

private:
    class Stage;
    class UnfoldButton;
    void startOrCancelUnfold(bool wasExpanded);

    Scheduler& m_scheduler;
    Inputs m_inputs;
    Animator m_animator;
    double m_elapsed = 0;
    bool m_hasInputs = false;
    QVBoxLayout* m_layout = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_searchSlot = nullptr;
    Stage* m_stage = nullptr;
    QWidget* m_footer = nullptr;
    QPushButton* m_unfold = nullptr;
};

} // namespace quaymark
