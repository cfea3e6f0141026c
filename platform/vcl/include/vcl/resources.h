// Named resources of the windowed program: bitmaps, icons and cursors that travel with it.
//
// A resource is a picture file found through Qt's search-path prefix "resources:", in a folder per
// kind: resources:bitmap/, resources:icon/ and resources:cursor/. The application object adds the
// program's compiled-in ":/resources" to that prefix; a test adds a folder of its own with
// QDir::addSearchPath("resources", folder). Names compare without regard to case and without the
// file's extension, as resource names do ("SmallItems" finds bitmap/SMALLITEMS.bmp). A missing
// resource gives a null picture; nothing is thrown.
#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <string>

enum TResType { rtBitmap, rtIcon, rtCursor };

// The file of a resource ("" when there is none).
std::string FindResourceFile(TResType type, const std::string& name);
QImage LoadBitmapResource(const std::string& name);
QIcon LoadIconResource(const std::string& name);
// A cursor's hot spot is its top-left pixel. False (and cursor untouched) when it is missing.
bool LoadCursorResource(const std::string& name, QCursor& cursor);
