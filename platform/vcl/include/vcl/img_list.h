// Image lists: numbered images of one size, shared by trees, lists and buttons.
//
// An image list owns its pictures. Its Handle is an opaque number that the platform's shell
// functions hand out for the system image list (see win/shell.h), and that a second list can take
// with SetHandle to show the same images without copying them (ShareImages: the taker never
// destroys the images).
#pragma once

#include <QIcon>
#include <QPixmap>
#include <string>
#include <vector>

#include "vcl/controls.h"
#include "win/types.h"

struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;

class TImageList {
  public:
    TImageList(int width = 16, int height = 16);
    ~TImageList();
    TImageList(const TImageList&) = delete;
    TImageList& operator=(const TImageList&) = delete;
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const;
    // Appends one image, scaled to the list's size; returns its index.
    int Add(const QPixmap& image);
    // Cuts a strip into images of the list's size, the given colour transparent; returns the
    // index of the first.
    int AddMasked(const QImage& strip, TColor transparent);
    // Replaces the images by the named bitmap resource (resources.h) cut as AddMasked does;
    // false, and the list unchanged, when there is no such resource.
    bool ResourceLoad(const std::string& name, TColor transparent);
    QPixmap Bitmap(int index) const;  // empty when the index names no image
    QIcon Icon(int index) const;
    void Clear();

    HIMAGELIST Handle() const;
    // Takes the images of the list with that handle (shared, not copied); an unknown handle
    // leaves this list empty.
    void SetHandle(HIMAGELIST handle);
    void SetShareImages(bool share) { share_images_ = share; }
    bool ShareImages() const { return share_images_; }

    // The list behind a handle, or null.
    static TImageList* FromHandle(HIMAGELIST handle);

  private:
    const std::vector<QPixmap>& Images() const;

    int width_;
    int height_;
    std::vector<QPixmap> images_;
    const TImageList* shared_ = nullptr;
    bool share_images_ = false;
    mutable HIMAGELIST handle_ = nullptr;
};
