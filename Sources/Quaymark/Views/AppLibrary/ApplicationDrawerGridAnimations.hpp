#pragma once

#include "Foundation/Animator.hpp"
#include "Models/AppLibrary/ApplicationDrawerGridApp.hpp"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace quaymark {

class Scheduler;

// The moves and fades of one application grid: cells that changed place glide from where they
// were drawn to their new cells (0.24 s, ease in and out), and removed icons fade and shrink where
// they stood (0.16 s, ease out). The grid asks where to draw: a moving cell's decorations at its
// snapshot frame (not in its cell), its icon slot at the slot frame, and the ghosts on top. Motion
// runs only when allowed at the moment of the update; otherwise everything is at its place at once.
// Frames are in the grid's coordinates. Main thread.
class ApplicationDrawerGridAnimations {
public:
    static constexpr double kReorderSeconds = 0.24;
    static constexpr double kRemovalSeconds = 0.16;
    // Removed icons animated per update; further ones vanish at once.
    static constexpr int kMaxRemovalGhostsPerUpdate = 4;
    // Ghosts alive at once over quick updates; the oldest goes first.
    static constexpr int kMaxLiveGhosts = 16;
    // A ghost shrinks by this fraction of its size on each side (to 82 %).
    static constexpr double kGhostInsetFraction = 0.09;
    // Decoration pictures kept for the moves of one drag; past it the unused ones are dropped.
    static constexpr int kMaxSnapshotImages = 256;

    using Frames = QHash<QString, QRectF>;

    struct Cell {
        QString id;
        QRectF rect;
    };
    struct RemovedIcon {
        ApplicationDrawerGridApp cell;
        QRectF rect; // its last cell rectangle
    };
    // A moving cell's decorations (light, title, new dot), drawn at `frame` instead of in its cell.
    struct Snapshot {
        QString id;
        QRectF frame;
        QImage image; // null when the grid gave no renderer
    };
    struct Ghost {
        QString id;
        QImage icon;
        QRectF frame;
        double opacity = 1;
    };

    // What the animations read of the grid, each asked at the moment of use.
    struct Host {
        // The grid's applications in order, each with its cell rectangle.
        std::function<QList<Cell>()> cells;
        // The application being dragged through the grid (it never moves here).
        std::function<std::optional<QString>()> activeAppID;
        std::function<QRectF()> visibleRect;
        // The icon square of a cell rectangle.
        std::function<QRectF(const QRectF& cell)> iconRect;
        // Whether the grid is in a window (ghosts only then).
        std::function<bool()> isInWindow;
        // A cell's decorations at the size; empty: snapshots carry no picture.
        std::function<QImage(const QString& id, const QSizeF& size)> renderDecorations;
        // The grid needs painting in the rectangle (none: everywhere).
        std::function<void(std::optional<QRectF>)> repaint;
        // Empty: the panel animation setting on and reduce motion off.
        std::function<bool()> motionAllowed;
    };

    ApplicationDrawerGridAnimations(Scheduler& scheduler, Host host);
    ~ApplicationDrawerGridAnimations();
    ApplicationDrawerGridAnimations(const ApplicationDrawerGridAnimations&) = delete;
    ApplicationDrawerGridAnimations& operator=(const ApplicationDrawerGridAnimations&) = delete;

    // Where each current cell is drawn now (a moving one at its snapshot); empty when nothing
    // moves and nothing is dragged. The owner passes it back as the previous frames of the next update.
    Frames reorderFrames() const;
    // After an update synchronised the slots: moves the cells whose previous frame differs.
    void animateReorder(const Frames& previous);
    // The removed cells the update recorded, in order.
    void animateRemovedIcons(const QList<RemovedIcon>& removed);

    // What the grid draws.
    bool isDrawnBySnapshot(const QString& id) const { return m_moves.contains(id); }
    // While an id has a target, slot synchronisation leaves its icon slot to slotFrame().
    bool hasReorderTarget(const QString& id) const { return m_moves.contains(id); }
    std::optional<QRectF> reorderTarget(const QString& id) const;
    std::optional<QRectF> slotFrame(const QString& id) const;
    QList<Snapshot> snapshots() const;
    QList<Ghost> ghosts() const;

    // The moving cells' decoration pictures at their frames (after the cells, under the slots).
    void paintSnapshots(QPainter& painter) const;
    // The ghosts above everything: each icon fitted into its frame, centred, at its opacity.
    void paintGhosts(QPainter& painter) const;

    quint64 animationGeneration() const { return m_generation; }
    bool isMoving() const { return !m_moves.isEmpty(); }
    int cachedImageCount() const { return static_cast<int>(m_images.size()); }

private:
    struct Move {
        QRectF from, to, slotFrom, slotTo;
        quint64 group = 0;
    };
    struct Group {
        std::unique_ptr<Animator> animator;
        double progress = 0;
        QRectF bounds; // what its frames repaint
    };
    struct GhostState {
        quint64 serial = 0;
        QString id;
        QImage icon;
        QRectF from, to;
        std::unique_ptr<Animator> animator;
        double progress = 0;
    };

    bool motionAllowed() const;
    bool isDragging() const;
    double progress(const Move& move) const;
    QRectF presentationFrame(const Move& move) const;
    void repaint(std::optional<QRectF> rect) const;
    void cancelReorder();
    void finishGroup(quint64 group);
    // Animators are never destroyed inside their own callbacks: retired ones go at the next call.
    void retire(std::unique_ptr<Animator> animator);
    void dropRetired() { m_retired.clear(); }
    void dropUnusedGroups();
    void cacheImage(const QString& id, const QSizeF& size);
    void finishGhost(quint64 serial);

    Scheduler& m_scheduler;
    Host m_host;
    QHash<QString, Move> m_moves;
    QHash<QString, QImage> m_images;
    std::map<quint64, Group> m_groups;
    std::vector<std::unique_ptr<GhostState>> m_ghosts;
    std::vector<std::unique_ptr<Animator>> m_retired;
    quint64 m_generation = 0;
    quint64 m_ghostSerial = 0;
};

} // namespace quaymark
