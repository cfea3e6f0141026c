/*
 * Shows the shell's folder dialog and stores the chosen path in Directory, which also supplies the
 * starting selection through the callback.
 */
#include "components/folder_browse.h"

#include "win/com.h"

bool TFolderBrowse::Execute(QWidget* /*owner*/) {
    char buffer[MAX_PATH + 1] = {};
    info_ = BROWSEINFOA{};
    info_.hwndOwner = nullptr;
    info_.pidlRoot = nullptr;
    info_.pszDisplayName = buffer;
    info_.lpszTitle = Title.c_str();
    info_.ulFlags = BIF_RETURNONLYFSDIRS;
    info_.lpfn = &TFolderBrowse::BrowseCallback;
    // The dialog passes this pointer back as the callback's data argument, the static function's
    // only way to the object.
    info_.lParam = reinterpret_cast<LPARAM>(this);
    LPITEMIDLIST item = SHBrowseForFolderA(&info_);
    if (!item) return false;
    bool chosen = SHGetPathFromIDListA(item, buffer) != FALSE;
    // The caller owns the returned item list, so it is freed whether or not it gave a path.
    CoTaskMemFree(item);
    // A pick that gave no path leaves the caller's folder as it was.
    if (chosen) Directory = buffer;
    return chosen;
}

int TFolderBrowse::BrowseCallback(HWND hwnd, UINT msg, LPARAM /*lparam*/, LPARAM data) {
    auto* self = reinterpret_cast<TFolderBrowse*>(data);
    // The selection can be set only once the dialog has been initialised.
    if (msg == BFFM_INITIALIZED && self && !self->Directory.empty())
        SendBrowserMessageA(hwnd, BFFM_SETSELECTIONA, TRUE,
                            reinterpret_cast<LPARAM>(self->Directory.c_str()));
    return 0;
}
