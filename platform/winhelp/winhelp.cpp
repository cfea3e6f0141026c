/*
 * Resolves a help file name to a folder, picks a page in it from the command, and shows that page
 * in a Qt text browser window. WinHelpA drives the sequence: WinHelpResolve finds the folder, the
 * switch builds and checks the page path, and only then does Viewer create or fetch the window.
 * The window is shared by the whole process through g_viewer, while the failure text belongs to
 * each thread and is written by Fail.
 */
#include "win/winhelp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr UINT kHelpContext = 0x0001;
constexpr UINT kHelpQuit = 0x0002;
constexpr UINT kHelpContents = 0x0003;
constexpr UINT kHelpFinder = 0x000B;
constexpr UINT kHelpKey = 0x0101;
constexpr UINT kHelpCommand = 0x0102;
constexpr UINT kHelpPartialKey = 0x0105;

thread_local std::string t_failure;

// Qt clears this pointer when the window is destroyed, so after a quit the next request sees null
// and builds a new window.
QPointer<QWidget> g_viewer;

QTextBrowser* Viewer() {
    if (!g_viewer) {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setObjectName("HelpViewer");
        // Closing the window only hides it, so g_viewer stays valid and the next request shows the
        // same window again.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* browser = new QTextBrowser(window);
        browser->setObjectName("HelpBrowser");
        browser->setOpenLinks(true);
        layout->addWidget(browser);
        window->resize(520, 420);
        g_viewer = window;
    }
    return g_viewer->findChild<QTextBrowser*>("HelpBrowser");
}

// Returns false so that WinHelpA can record the reason and return FALSE in one statement. Success
// does not clear the text, so it means something only after a failed call.
bool Fail(std::string text) {
    t_failure = std::move(text);
    return false;
}

}  // namespace

std::string WinHelpLastFailure() { return t_failure; }

std::string WinHelpResolve(const std::string& help_file) {
    if (help_file.empty()) return {};
    fs::path file(help_file);
    std::error_code ec;
    // A name with a directory part is taken as it stands and never searched for in the other
    // places.
    if (file.is_absolute() || file.has_parent_path())
        return fs::is_directory(file, ec) ? file.string() : std::string();
    std::vector<fs::path> places;
    QString app_dir = QCoreApplication::applicationDirPath();
    if (!app_dir.isEmpty()) {
        fs::path dir(app_dir.toStdString());
        places.push_back(dir);
        places.push_back(dir / ".." / "help");
        places.push_back(dir / ".." / "share" / "brackwell");
    }
    places.push_back(fs::current_path(ec));
    for (const fs::path& place : places) {
        // Names compare without case, as they do where help files come from.
        if (fs::is_directory(place / file, ec))
            return fs::weakly_canonical(place / file, ec).string();
        // Without an exact match, "BRACKDOC.HLP" still finds a folder "Brackdoc.HLP" here. A place
        // that cannot be opened gives an empty iteration through ec, and the search moves on.
        for (const auto& entry : fs::directory_iterator(place, ec)) {
            if (!entry.is_directory(ec)) continue;
            if (QString::fromStdString(entry.path().filename().string())
                    .compare(QString::fromStdString(help_file), Qt::CaseInsensitive) == 0)
                return entry.path().string();
        }
    }
    return {};
}

BOOL WINAPI WinHelpA(HWND /*owner*/, LPCSTR help_file, UINT command, ULONG_PTR data) {
    // Quitting comes before the file lookup, so it needs no valid help file and succeeds even with
    // no window open.
    if (command == kHelpQuit) {
        if (g_viewer) delete g_viewer.data();
        return TRUE;
    }
    std::string name = help_file ? help_file : "";
    std::string folder = WinHelpResolve(name);
    if (folder.empty()) return Fail("Cannot find the " + name + " file.");
    fs::path page;
    switch (command) {
        case kHelpContext:
            page = fs::path(folder) / (std::to_string(static_cast<unsigned long>(data)) + ".html");
            if (!fs::exists(page))
                return Fail("Help topic " + std::to_string(static_cast<unsigned long>(data)) +
                            " does not exist in " + name + ".");
            break;
        case kHelpContents:
        case kHelpFinder:
        case kHelpKey:
        case kHelpPartialKey:
        case kHelpCommand:
            // Keyword searches and the search macros open the contents, which list every topic.
            page = fs::path(folder) / "index.html";
            if (!fs::exists(page)) return Fail("The contents of " + name + " do not exist.");
            break;
        default:
            return Fail("Unknown help command.");
    }
    QTextBrowser* browser = Viewer();
    browser->setSource(QUrl::fromLocalFile(QString::fromStdString(page.string())));
    // Only the last extension is dropped: "Brackdoc.HLP" gives the title "Brackdoc Help".
    g_viewer->setWindowTitle(QFileInfo(QString::fromStdString(name)).completeBaseName() + " Help");
    g_viewer->show();
    g_viewer->raise();
    return TRUE;
}
