// The Warden window's snapshot, library and help commands.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/misc_utils.h"
#include "engine/progress.h"
#include "engine/progress_reporter.h"
#include "engine/snap_thread.h"
#include "engine/snapshot.h"
#include "rtl/string_list.h"
#include "rtl/text_file.h"
#include "shell/splash.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "warden/ask.h"
#include "warden/snap_lib.h"
#include "warden/snap_mode.h"
#include "warden/snap_paras.h"
#include "warden/tree_utils.h"
#include "warden/warden.h"

namespace {

constexpr const char* kHelpFile = "Brackdoc.HLP";
constexpr const char* kLibraryFilter = "Snapshot Libraries (*.slb)|*.slb";

// The first line of a snapshot file. The file is closed again at once: the worker opens it by
// itself, and the parameters dialog may rewrite it while the program runs.
std::string SnapshotHeader(const std::string& file_name) {
    TextFile f(file_name);
    f.Reset();
    std::string header = f.ReadLn();
    f.Close();
    return header;
}

// The extension of a file name with its dot, as typed ("" when there is none).
std::string Extension(const std::string& name) {
    const std::size_t slash = name.find_last_of("\\/:");
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return name.substr(dot);
}

std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

void TfrmAppWarden::CreateSnapshot() {
    std::string start;
    NodePath(treShell->Selected(), start);
    std::string file;
    bool recurse = false;
    std::uint8_t mode = 0;
    if (!frmSnapMode->Execute(file, start, recurse, mode)) return;
    TProgressReporter reporter(*frmProgress);
    StartSnapshotCreate(*accPermsCtrl, recurse, file, start, reporter);
}

void TfrmAppWarden::ApplySnapshot() {
    std::string start;
    NodePath(treShell->Selected(), start);
    std::string file;
    bool recurse = false;
    std::uint8_t mode = 1;
    if (!frmSnapMode->Execute(file, start, recurse, mode)) return;
    TStringList params;
    // Asked for exactly when the header reader finds parameters ("I|1|" has none), so that the
    // dialog never lists fewer parameters than the apply needs, nor more.
    const std::string header = SnapshotHeader(file);
    if (!SnapshotParamFields(header).empty() && !frmSnapParas->Execute(false, file, &params))
        return;
    TProgressReporter reporter(*frmProgress);
    StartSnapshotApply(file, start, mode, *accPermsCtrl, &params, false, &reporter);
    btnRefreshClick();
}

void TfrmAppWarden::btnSnapParaClick() {
    dlgOpen->SetFilter("Snapshot Files (*.snp)|*.snp");
    dlgOpen->SetTitle("Open Snapshot ");
    if (dlgOpen->Execute()) frmSnapParas->Execute(true, dlgOpen->FileName(), nullptr);
}

void TfrmAppWarden::btnLibraryCreateClick() {
    dlgSave->SetFileName("");
    dlgSave->SetFilter(kLibraryFilter);
    dlgSave->SetTitle("Open Snapshot Library");
    dlgSave->SetDefaultExt("slb");
    if (!dlgSave->Execute()) return;
    const std::string file = dlgSave->FileName();
    // The library is made whether the description is confirmed or not, with what the edit holds.
    frmAsk->Execute("Setting User Details", "Enter description for library ", file, "");
    bool created = false;
    try {
        created = CreateLibraryFile(file, frmAsk->edtQuestion->Text());
    } catch (const EInOutError&) {
        created = false;
    } catch (const ESnapshotFormatError& e) {
        // The description is what the library cannot hold: say which rule it broke.
        MessageDlg(std::string("Could not create Library. ") + e.what(), mtError, {mbOK}, 0);
        return;
    }
    if (created)
        frmLibrary->Execute(file);
    else
        MessageDlg("Could not create Library.", mtError, {mbOK}, 0);
}

void TfrmAppWarden::btnLibraryOpenClick() {
    if (LowerAscii(Extension(dlgOpen->FileName())) != ".slb") dlgOpen->SetFileName("");
    dlgOpen->SetFilter(kLibraryFilter);
    dlgOpen->SetTitle("Open Snapshot Library");
    if (dlgOpen->Execute() && !frmLibrary->Execute(dlgOpen->FileName()))
        MessageDlg("Could not open Library.", mtError, {mbOK}, 0);
}

void TfrmAppWarden::mnuHelpContentsClick() {
    Application->SetHelpFile(kHelpFile);
    Application->HelpCommand(HELP_FINDER, 0);
}

void TfrmAppWarden::mnuHelpKeywordClick() {
    Application->SetHelpFile(kHelpFile);
    static const char kMacro[] = "Search()";
    Application->HelpCommand(HELP_COMMAND, reinterpret_cast<std::uintptr_t>(kMacro));
}

void TfrmAppWarden::mnuHelpSearchClick() {
    Application->SetHelpFile(kHelpFile);
    static const char kMacro[] = "Find()";
    Application->HelpCommand(HELP_COMMAND, reinterpret_cast<std::uintptr_t>(kMacro));
}

void TfrmAppWarden::btnHelpClick() {
    Application->SetHelpFile(kHelpFile);
    Application->HelpContext(310);
}

void TfrmAppWarden::mnuHelpAboutClick() {
    frmSplash = new TfrmSplash(nullptr);
    try {
        frmSplash->FormView(true, "Brackwell. Version 1.0.1");
        frmSplash->repaint();
        frmSplash->ShowModal();
    } catch (...) {
        delete frmSplash;
        frmSplash = nullptr;
        throw;
    }
    delete frmSplash;
    frmSplash = nullptr;
}
