// TFolderBrowse: lets the user choose a folder in the folder browser, with a title above the
// tree and a folder selected in advance.
//
// Execute runs the browser modally over its owner and returns true when the user chose a folder
// of the file system; Directory then holds its NT path. When the user cancels, or picks an item
// that is no folder of the file system, Execute returns false and Directory keeps the value it
// had, so a caller that preset it finds its own value again. The item list the browser hands back
// is freed here.
#pragma once

#include <string>

#include "win/shell.h"

class QWidget;

class TFolderBrowse final {
  public:
    std::string Directory;  // in: the folder to select when the browser opens ("": none); out: the
                            // chosen one
    std::string Title;      // shown above the folder tree

    bool Execute(QWidget* owner);
    static int BrowseCallback(HWND hwnd, UINT msg, LPARAM lparam, LPARAM data);

  private:
    BROWSEINFOA info_{};
};
