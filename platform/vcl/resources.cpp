/*
 * Finds pictures by resource name among files: FindResourceFile() looks in the kind's folder under
 * each "resources" search path, and the loaders turn the file found into a Qt object. A missing
 * picture gives an empty object or false.
 */
#include "vcl/resources.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>

namespace {
const char* KindFolder(TResType type) {
    switch (type) {
        case rtIcon:
            return "icon";
        case rtCursor:
            return "cursor";
        default:
            return "bitmap";
    }
}
}  // namespace

std::string FindResourceFile(TResType type, const std::string& name) {
    if (name.empty()) return std::string();
    const QString wanted = QString::fromStdString(name);
    // Every folder behind the prefix, in the order they were added; the first match wins.
    for (const QString& base : QDir::searchPaths("resources")) {
        QDir dir(base + "/" + KindFolder(type));
        if (!dir.exists()) continue;
        // Sorted by name, so the choice is fixed when two files differ only in extension. Only the
        // last extension is cut off: "a.b.png" answers to "a.b".
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        for (const QString& file : files)
            if (QFileInfo(file).completeBaseName().compare(wanted, Qt::CaseInsensitive) == 0)
                return dir.filePath(file).toStdString();
    }
    return std::string();
}

QImage LoadBitmapResource(const std::string& name) {
    std::string file = FindResourceFile(rtBitmap, name);
    return file.empty() ? QImage() : QImage(QString::fromStdString(file));
}

QIcon LoadIconResource(const std::string& name) {
    std::string file = FindResourceFile(rtIcon, name);
    if (file.empty()) return QIcon();
    QPixmap pixmap(QString::fromStdString(file));
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

// The caller's cursor is changed only on success; its hot spot is the top left corner.
bool LoadCursorResource(const std::string& name, QCursor& cursor) {
    std::string file = FindResourceFile(rtCursor, name);
    if (file.empty()) return false;
    QPixmap pixmap(QString::fromStdString(file));
    if (pixmap.isNull()) return false;
    cursor = QCursor(pixmap, 0, 0);
    return true;
}
