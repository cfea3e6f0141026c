/*
 * Checks that named bitmaps, icons and cursors are found on disk and reach the image list, the
 * image control and the screen cursor intact. The suite paints small pictures in plain colours,
 * saves them under upper-case names and registers their folder as a Qt search path. The tests then
 * ask for them in mixed case and recognise them by pixel colour. The folder is shared by the whole
 * suite, so tests only read from it.
 */
#include "vcl/resources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <filesystem>

#include "vcl/ext_ctrls.h"
#include "vcl/forms.h"
#include "vcl/img_list.h"

namespace fs = std::filesystem;

namespace {

// A folder of the program's named pictures, as the resource compiler names them: upper case.
class ResourcesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps test programs running at the same time out of each other's folder.
        dir_ = fs::temp_directory_path() / ("vcl_resources_" + std::to_string(::getpid()));
        for (const char* kind : {"bitmap", "icon", "cursor"}) fs::create_directories(dir_ / kind);
        QImage strip(48, 16, QImage::Format_RGB32);
        strip.fill(ColorToQColor(clOlive));
        // The blue line covers x 16 to 31, which is exactly the second of three 16-pixel images,
        // so a wrong split of the strip would show.
        for (int x = 16; x < 32; ++x) strip.setPixelColor(x, 4, ColorToQColor(clBlue));
        strip.save(QString::fromStdString((dir_ / "bitmap" / "SMALLITEMS.bmp").string()), "BMP");
        QImage plus(32, 32, QImage::Format_ARGB32);
        plus.fill(ColorToQColor(clGreen));
        plus.save(QString::fromStdString((dir_ / "icon" / "PLUS.png").string()));
        QImage adding(32, 32, QImage::Format_ARGB32);
        adding.fill(ColorToQColor(clRed));
        adding.save(QString::fromStdString((dir_ / "cursor" / "ADDING.png").string()));
        // From here on Qt looks for names starting with "resources:" in this folder.
        QDir::addSearchPath("resources", QString::fromStdString(dir_.string()));
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    // The screen cursor belongs to the whole application, so one left busy would carry over into
    // the next test.
    void TearDown() override { Screen->SetCursor(crDefault); }
    static fs::path dir_;
};
fs::path ResourcesTest::dir_;

}  // namespace

TEST_F(ResourcesTest, NamesAreFoundWithoutRegardToCaseOrExtension) {
    EXPECT_NE(FindResourceFile(rtBitmap, "SmallItems"), "");
    EXPECT_NE(FindResourceFile(rtIcon, "plus"), "");
    EXPECT_EQ(FindResourceFile(rtIcon, "SmallItems"), "");  // another kind's name
    EXPECT_EQ(FindResourceFile(rtBitmap, "Missing"), "");
    EXPECT_TRUE(LoadBitmapResource("Missing").isNull());
    EXPECT_TRUE(LoadIconResource("Minus").isNull());
    QCursor untouched(Qt::CrossCursor);
    // A failed load returns false and leaves the cursor passed in as it was, so a caller may
    // preset a fallback.
    EXPECT_FALSE(LoadCursorResource("Deleting", untouched));
    EXPECT_EQ(untouched.shape(), Qt::CrossCursor);
}

TEST_F(ResourcesTest, ImageListTakesTheNamedStripWithItsTransparentColour) {
    TImageList images;
    ASSERT_TRUE(images.ResourceLoad("SmallItems", clOlive));
    // The strip is 48 pixels wide and the images 16, which makes three.
    ASSERT_EQ(images.Count(), 3);
    QImage second = images.Bitmap(1).toImage();
    EXPECT_EQ(qAlpha(second.pixel(0, 0)), 0);
    // Pixel (2, 4) of the second image is (18, 4) in the strip, on the blue line; the olive around
    // it has become transparent.
    EXPECT_EQ(QColorToColor(second.pixelColor(2, 4)), clBlue);
    EXPECT_FALSE(images.ResourceLoad("Nothing", clOlive));
    // A failed load neither empties the list nor adds to it.
    EXPECT_EQ(images.Count(), 3);

    TImage mode(nullptr);
    mode.resize(32, 32);
    mode.SetIcon(LoadIconResource("Plus"));
    EXPECT_EQ(QColorToColor(mode.Picture().toImage().pixelColor(16, 16)), clGreen);
}

TEST_F(ResourcesTest, ScreenCursorsReplaceOneAnotherWithoutNesting) {
    QCursor adding;
    ASSERT_TRUE(LoadCursorResource("Adding", adding));
    Screen->SetCursors(1, adding);
    EXPECT_EQ(QColorToColor(Screen->Cursors(1).pixmap().toImage().pixelColor(3, 3)), clRed);

    Screen->SetCursor(crHourGlass);
    // Qt stacks override cursors, so two pushes would need two restores. Setting the cursor twice
    // must therefore replace the first one and not nest.
    Screen->SetCursor(crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Index 1 is the cursor registered above; it replaces the hourglass while the override stays
    // in place.
    Screen->SetCursor(1);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
    Screen->SetCursor(crDefault);  // one default ends every busy bracket
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);

    QWidget form;
    auto* tree = new QWidget(&form);
    SetControlCursor(tree, 2);  // unregistered: the arrow
    EXPECT_EQ(tree->cursor().shape(), Qt::ArrowCursor);
    SetControlCursor(tree, 1);
    EXPECT_EQ(ControlCursor(tree), 1);
    EXPECT_EQ(tree->cursor().shape(), Qt::BitmapCursor);
    SetControlCursor(tree, crDefault);
    // With this attribute cleared, Qt lets a widget take its parent's cursor. Setting an arrow
    // instead would hide whatever the form shows.
    EXPECT_FALSE(tree->testAttribute(Qt::WA_SetCursor));  // the form's cursor again
}
