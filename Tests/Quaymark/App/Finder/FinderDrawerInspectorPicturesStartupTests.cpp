// The drawer's inspector and file list as start-up wires them on the demo desktop, over a
// temporary home and user folders: a click on a picture fills the inspector with its thumbnail
// asked at 360 x 260, and a multiple selection shows the fanned stack. Every click goes through
// XTest on a real X server (FinderDrawerInspectorPicturesOnX11 under Xvfb).
#include "Quaymark/App/Finder/FinderDrawerOnX11Fixture.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include "Freedesktop/Files/FreedesktopThumbnails.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewPane.hpp"
#include "Views/Finder/Preview/FinderDrawerThumbnailView.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quaymark {
namespace inspector_pictures_startup_tests {

constexpr int kStartupWaitMs = 30000;

class FinderDrawerInspectorPicturesOnX11 : public FinderDrawerOnX11Fixture {
protected:
    void prepareHome() override
    {
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Pictures")));
        for (const auto& [name, colour] : {std::pair{"wide.png", Qt::darkGreen}, std::pair{"second.png", Qt::darkBlue}}) {
            QImage picture(1200, 600, QImage::Format_RGB32);
            picture.fill(colour);
            ASSERT_TRUE(picture.save(home.filePath(QStringLiteral("Pictures/") + QString::fromUtf8(name))));
        }
        QFile notes(home.filePath(QStringLiteral("notes.txt")));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("notes");
    }
    // Show Files, then unfold: the home folder's column.
    void openHomeColumn()
    {
        view = showUnfolded();
        ASSERT_NE(view, nullptr) << "the click on the unfold button unfolded the drawer";
        homeName = QFileInfo(home.path()).fileName();
        column = view->entryList(homeName);
        ASSERT_NE(column, nullptr);
    }
    QPoint rowCentre(const QString& name) const
    {
        const int row = int(view->entryNames(homeName).indexOf(name));
        EXPECT_GE(row, 0) << name.toStdString();
        return column->visualRowRect(std::max(row, 0)).center();
    }
    // A click on the home column's "Pictures" focuses it; the inspector's toggle then shows.
    void focusPicturesWithThePreview()
    {
        ASSERT_TRUE(click(column->viewport(), rowCentre(QStringLiteral("Pictures"))));
        ASSERT_TRUE(stepUntil(
            [&] { return view->focusedTitle() == QStringLiteral("Pictures") && view->entryNames().size() == 2; }));
        list = view->entryList();
        ASSERT_NE(list, nullptr);
        FinderDrawerPreviewPane* pane = view->previewPane();
        ASSERT_NE(pane, nullptr);
        if (!pane->isVisible()) {
            ASSERT_TRUE(click(view->previewToggle()));
        }
        ASSERT_TRUE(stepUntil([&] { return pane->isVisible(); })) << "the toggle's click showed the pane";
        list = view->entryList();
        ASSERT_NE(list, nullptr);
    }

    FinderDrawerViewWidget* view = nullptr;
    FinderDrawerTableView* column = nullptr;
    FinderDrawerTableView* list = nullptr; // the focused folder's
    QString homeName;
};

TEST_F(FinderDrawerInspectorPicturesOnX11, AClickShowsTheThumbnailAndASecondFileTheStack)
{
    ASSERT_NO_FATAL_FAILURE(openHomeColumn());
    ASSERT_NO_FATAL_FAILURE(focusPicturesWithThePreview());
    FinderDrawerPreviewPane* pane = view->previewPane();
    const auto listRow = [&](const char* name) {
        const int row = int(view->entryNames().indexOf(QString::fromUtf8(name)));
        EXPECT_GE(row, 0) << name;
        return list->visualRowRect(std::max(row, 0)).center();
    };

    ASSERT_TRUE(click(list->viewport(), listRow("wide.png")));
    FinderDrawerThumbnailView* picture = nullptr;
    ASSERT_TRUE(stepUntil([&] {
        return (picture = pane->findChild<FinderDrawerThumbnailView*>(QStringLiteral("finderPreviewPicture")));
    }))
        << "a click fills the inspector";
    EXPECT_TRUE(picture->showsFrame());
    EXPECT_GE(picture->height(), 180);
    EXPECT_LE(picture->height(), 220);
    const auto isThumbnail = [&] {
        const QImage& image = picture->image();
        return !image.isNull() && image.pixelColor(image.width() / 2, image.height() / 2) == QColor(Qt::darkGreen);
    };
    ASSERT_TRUE(waitUntil(isThumbnail, kStartupWaitMs)) << "the file's own picture, not its icon";
    // A 2:1 picture asked within 360 x 260 points (the X server's screen's scale is 1).
    EXPECT_EQ(picture->image().size(), QSize(360, 180));
    // The test's own cache folder, the fixture's.
    const QString stored = qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/thumbnails/x-large/") +
                           platform::FreedesktopThumbnails::fileNameOf(
                               platform::FreedesktopThumbnails::uriOf(home.filePath(QStringLiteral("Pictures/wide.png"))));
    EXPECT_TRUE(QFileInfo::exists(stored)) << "kept in the desktop's x-large thumbnails";

    ASSERT_TRUE(click(list->viewport(), listRow("second.png"), 1, {User::keysymControl}));
    FinderDrawerMultiSelectionThumbnailStack* stack = nullptr;
    ASSERT_TRUE(stepUntil([&] {
        return (stack = pane->findChild<FinderDrawerMultiSelectionThumbnailStack*>(
                    QStringLiteral("finderPreviewThumbnailStack")));
    })) << "two selected items show the Control click's stack";
    EXPECT_EQ(stack->size(), FinderDrawerPreviewPane::kStackSize);
    EXPECT_EQ(stack->visibleCardCount(), 2);
    EXPECT_EQ(stack->thumbnailSize(), QSizeF(FinderDrawerPreviewPane::kStackThumbnailSize));
    const auto cardIs = [&](int position, QColor colour) {
        const QImage& image = stack->cardImage(position);
        return !image.isNull() && image.pixelColor(image.width() / 2, image.height() / 2) == colour;
    };
    // The selection is in the list's order (by name here): the first listed in front.
    ASSERT_LT(view->entryNames().indexOf(QStringLiteral("second.png")), view->entryNames().indexOf(QStringLiteral("wide.png")));
    EXPECT_TRUE(waitUntil([&] { return cardIs(0, Qt::darkBlue) && cardIs(1, Qt::darkGreen); }, kStartupWaitMs))
        << "the first in front, the second behind it";
    auto* multiple = pane->findChild<QWidget*>(QStringLiteral("finderPreviewMultipleColumn"));
    ASSERT_NE(multiple, nullptr);
    EXPECT_LE(multiple->width(), FinderDrawerPreviewPane::kMultiplePreviewMaximumWidth);
}

} // namespace inspector_pictures_startup_tests
} // namespace quaymark
