// Helpers of the GUI tests: screenshots into the build folder, and waiting for Qt to settle.
#pragma once

#include <QImage>
#include <string>

class QWidget;

// Saves widget's picture as BRACKWELL_BIN_DIR/../screenshots/name.png and returns the picture.
QImage SaveScreenshot(QWidget* widget, const std::string& name);
// Lets posted events and zero timers run.
void Settle();
// The colour of a pixel as 0xBBGGRR, comparable with TColor.
int PixelColor(const QImage& image, int x, int y);
