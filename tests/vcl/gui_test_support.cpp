/*
 * Renders widgets to PNG files, drains Qt's event queue and converts pixels to TColor order for
 * the GUI tests.
 */
#include "gui_test_support.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>
#include <filesystem>

#include "vcl/controls.h"

QImage SaveScreenshot(QWidget* widget, const std::string& name) {
    QImage image = widget->grab().toImage();
#ifdef BRACKWELL_BIN_DIR
    std::filesystem::path dir = std::filesystem::path(BRACKWELL_BIN_DIR) / ".." / "screenshots";
#else
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "screenshots";
#endif
    std::filesystem::create_directories(dir);
    image.save(QString::fromStdString((dir / (name + ".png")).string()));
    return image;
}

void Settle() {
    // Handling one event can post another, such as a layout request after a resize, so a single
    // pass might stop too early.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

int PixelColor(const QImage& image, int x, int y) { return QColorToColor(image.pixelColor(x, y)); }
