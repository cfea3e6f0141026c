/*
 * Holds a list of pictures and lets one list show another's through a handle. Pictures enter
 * singly or cut from a strip, and lookups go through Images, which follows the shared list if
 * there is one. Handle registers a list in a process-wide map on first request, and SetHandle
 * finds it there through FromHandle.
 */
#include "vcl/img_list.h"

#include <QBitmap>
#include <QImage>
#include <map>
#include <mutex>

#include "vcl/resources.h"

namespace {
std::mutex g_handles_mutex;
// Never destroyed: lists that live until the process ends unregister themselves after it.
std::map<HIMAGELIST, TImageList*>& Handles() {
    static auto* handles = new std::map<HIMAGELIST, TImageList*>();
    return *handles;
}
// Starts above zero because a null handle_ means that none has been assigned yet.
std::uintptr_t g_next_handle = 0x1000;
}  // namespace

TImageList::TImageList(int width, int height) : width_(width), height_(height) {}

TImageList::~TImageList() {
    // Only a list that gave out its own handle is in the map; once erased, FromHandle answers null
    // for it.
    if (handle_) {
        std::lock_guard lock(g_handles_mutex);
        Handles().erase(handle_);
    }
}

const std::vector<QPixmap>& TImageList::Images() const {
    return shared_ ? shared_->Images() : images_;
}

int TImageList::Count() const { return static_cast<int>(Images().size()); }

int TImageList::Add(const QPixmap& image) {
    images_.push_back(image.size() == QSize(width_, height_) ? image
                                                             : image.scaled(width_, height_));
    return static_cast<int>(images_.size()) - 1;
}

int TImageList::AddMasked(const QImage& strip, TColor transparent) {
    int first = static_cast<int>(images_.size());
    // 32-bit pixels with alpha make the QRgb cast below valid and let 0 mean fully transparent.
    QImage source = strip.convertToFormat(QImage::Format_ARGB32);
    QRgb key = ColorToQColor(transparent).rgb();
    for (int y = 0; y < source.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(source.scanLine(y));
        for (int x = 0; x < source.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
    }
    // Only whole cells are taken: a strip 50 wide with width_ 16 gives cells at 0, 16 and 32, and
    // drops the last 2 columns.
    for (int x = 0; x + width_ <= source.width(); x += width_)
        images_.push_back(
            QPixmap::fromImage(source.copy(x, 0, width_, std::min(height_, source.height()))));
    return first;
}

bool TImageList::ResourceLoad(const std::string& name, TColor transparent) {
    QImage strip = LoadBitmapResource(name);
    // A failed load leaves the current pictures and any sharing as they were.
    if (strip.isNull()) return false;
    Clear();
    AddMasked(strip, transparent);
    return true;
}

QPixmap TImageList::Bitmap(int index) const {
    const auto& images = Images();
    if (index < 0 || index >= static_cast<int>(images.size())) return QPixmap();
    return images[static_cast<std::size_t>(index)];
}

QIcon TImageList::Icon(int index) const {
    QPixmap pixmap = Bitmap(index);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

void TImageList::Clear() {
    images_.clear();
    shared_ = nullptr;
}

HIMAGELIST TImageList::Handle() const {
    // A sharing list passes on its source's handle and registers none of its own here.
    if (shared_) return shared_->Handle();
    if (!handle_) {
        std::lock_guard lock(g_handles_mutex);
        handle_ = reinterpret_cast<HIMAGELIST>(g_next_handle++);
        Handles()[handle_] = const_cast<TImageList*>(this);
    }
    return handle_;
}

void TImageList::SetHandle(HIMAGELIST handle) {
    images_.clear();
    shared_ = FromHandle(handle);
    // An unknown handle leaves the list empty and unshared, with its old size.
    if (shared_) {
        width_ = shared_->Width();
        height_ = shared_->Height();
    }
}

TImageList* TImageList::FromHandle(HIMAGELIST handle) {
    std::lock_guard lock(g_handles_mutex);
    auto it = Handles().find(handle);
    return it == Handles().end() ? nullptr : it->second;
}
