// The worker as a whole (fields, start, reporting, cancel, termination, summary), the create pass
// and the two starters. The apply pass is in snap_apply.cpp.
#include "engine/snap_thread.h"

#include <mutex>
#include <utility>

#include "engine/misc_utils.h"
#include "rtl/sysutils.h"
#include "win/descriptor_journal.h"
#include "win/files.h"
#include "win/kernel.h"

ESnapThreadError::~ESnapThreadError() = default;

bool ConsoleMode = false;

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "c:\data\" and "c:\data" name the same start directory, and "c:" (like "c:\") its drive's root:
// items are joined to it by plain concatenation, so it is kept without a trailing separator.
std::string WithoutTrailingSeparator(std::string path) {
    while (!path.empty() && IsSeparator(path.back())) path.pop_back();
    return path;
}

// Items are loaded through the control, which takes the volume from the first characters of
// their paths: a start directory given relative to the current directory is made absolute.
std::string FromCurrentDirectory(std::string path) {
    const bool drive = path.size() >= 2 && path[1] == ':';
    const bool unc = path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
    if (path.empty() || drive || unc) return path;
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full) return path;  // its items then fail to load, each reported
    return full;
}

// Marks the names ListDirectory lists that are symbolic links.
TObject* LinkMark() {
    static TObject mark;
    return &mark;
}

std::string MessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown failure";
    }
}

}  // namespace

TSnapThread::TSnapThread(std::uint8_t Mode_, std::string SnapPath_, std::string BasePath_,
                         TSnapReporter* ProgressForm_, TAccessList* AccessList_)
    : Mode(Mode_),
      ProgressForm(ProgressForm_),
      AccessList(AccessList_),
      SnapPath(std::move(SnapPath_)),
      BasePath(WithoutTrailingSeparator(FromCurrentDirectory(std::move(BasePath_)))) {
    Succeeded = 0;
    FreeOnTerminate = true;
}

TSnapThread::~TSnapThread() = default;

std::string TSnapThread::FailureText() const { return failure_ ? MessageOf(failure_) : ""; }

std::string TSnapThread::ItemPath(const std::string& RelPath) const {
    if (!RelPath.empty()) return BasePath + RelPath;
    // The start directory itself: "c:" alone would mean the current folder of drive c.
    if (BasePath.empty() || (BasePath.size() == 2 && BasePath[1] == ':')) return BasePath + "\\";
    return BasePath;
}

void TSnapThread::Execute() {
    // A failure of the pass itself ends the pass, never the program: the termination handler
    // reports it.
    try {
        if (Mode == 0) {
            CreatePass();
        } else {
            ApplyPass();
        }
    } catch (...) {
        failure_ = std::current_exception();
    }
}

void TSnapThread::Report(const std::function<void()>& Call) {
    if (ProgressForm->Console()) {
        Call();
    } else {
        Synchronize(Call);
    }
}

void TSnapThread::SetCurrentItem(const std::string& Path) {
    if (Terminated()) return;
    CurrentItem = Path;
    UpdateProgress();
}

void TSnapThread::UpdateProgress() {
    Report([this] { ProgressForm->UpdateProgress(CurrentItem, Processed, Total); });
}

void TSnapThread::ReportError(const std::string& Path) {
    Report([&] { ProgressForm->ShowFailedItem(Path); });
}

void TSnapThread::ShowCreateStart() {
    Report([this] {
        if (!Terminated()) ProgressForm->ShowCreateStart();
    });
}

void TSnapThread::ShowProcessStart() {
    Report([this] {
        if (!Terminated()) ProgressForm->ShowProcessStart(Mode, Total);
    });
}

void TSnapThread::PutBackInterruptedItems() {
    for (const winplat::JournalRecovery& item : winplat::RecoverJournals()) {
        const std::string text =
            item.error == ERROR_SUCCESS
                ? "Restored " + item.nt_path + " as it was before an interrupted apply."
                : "Could not restore " + item.nt_path +
                      " as it was before an interrupted apply: " + SysErrorMessage(item.error);
        Report([&] { ProgressForm->ShowRestoredItem(text); });
    }
}

// ---- create pass -----------------------------------------------------------------------------

void TSnapThread::CreatePass() {
    ShowCreateStart();
    PutBackInterruptedItems();
    Total = 0;
    WalkDirectory("", true, false);
    ShowProcessStart();
    // Written beside the target and renamed over it when the pass ends, so a pass that fails
    // leaves the old snapshot as it was.
    SnapText = std::make_unique<TextFile>(SnapPath);
    SnapText->RewriteReplacing();
    SnapText->WriteLn("I|" + IntToStr(Total));
    Succeeded = 0;
    WalkDirectory("", false, false);
}

void TSnapThread::WalkDirectory(const std::string& RelPath, bool Counting, bool NoDescend,
                                bool IsLink) {
    const std::string Full = ItemPath(RelPath);
    if (Counting) {
        ++Total;
        SetCurrentItem(Full);
    } else {
        SnapItem(RelPath, true, IsLink);
    }
    // A link is no part of the tree: what lies behind it is neither counted nor written.
    if (NoDescend || IsLink) return;
    TStringList Dirs;
    TStringList Files;
    ListDirectory(Dirs, Files, Full);
    for (int i = 0; i < Dirs.Count(); ++i) {
        WalkDirectory(RelPath + "\\" + Dirs.Strings(i), Counting, !Recurse,
                      Dirs.Objects(i) == LinkMark());
    }
    if (Counting) {
        Total += Files.Count();
    } else {
        for (int i = 0; i < Files.Count(); ++i)
            SnapItem(RelPath + "\\" + Files.Strings(i), false, Files.Objects(i) == LinkMark());
    }
}

void TSnapThread::ListDirectory(TStringList& Dirs, TStringList& Files, const std::string& Dir) {
    const std::string pattern = Dir + (!Dir.empty() && IsSeparator(Dir.back()) ? "*.*" : "\\*.*");
    WIN32_FIND_DATAA data;
    // Every link is listed, so that each one can be reported; none is followed.
    HANDLE find = FindFirstFileExA(pattern.c_str(), FindExInfoStandard, &data,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_EVERY_LINK);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
        TObject* mark =
            (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? LinkMark() : nullptr;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            Dirs.AddObject(name, mark);
        } else {
            Files.AddObject(name, mark);
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

void TSnapThread::SnapItem(const std::string& RelPath, bool IsDir, bool IsLink) {
    const std::string Full = ItemPath(RelPath);
    if (Terminated()) return;
    ++Processed;
    SetCurrentItem(Full);
    SnapText->WriteLn((IsDir ? "D|" : "F|") + RelPath);
    // A link's entries would be those of whatever it points to, inside the tree or not: it
    // keeps its item line only, like an item that fails to load, and is reported.
    if (IsLink) {
        ReportError(Full);
        return;
    }
    // The entry lines are gathered first: an item whose entries cannot all be read keeps its item
    // line only, which the apply pass never applies.
    std::string entries;
    try {
        std::u16string path;
        if (!winplat::StrictUtf8ToUtf16(Full, path)) throw ESnapThreadError("Not well-formed.");
        AccessList->SetPathName(path, IsDir);
        const int count = AccessList->Count();
        for (int i = 0; i < count; ++i) {
            const auto index = static_cast<std::int16_t>(i);
            const auto rights = static_cast<TRightsCode>(AccessList->GetRights(index));
            std::string letters;
            CodeToLetters(static_cast<TPermCode>(rights & 0xFFFF), letters);
            if (IsDir) {
                std::string dir;
                CodeToLetters(static_cast<TPermCode>(rights >> 16), dir);
                letters += "|" + dir;
            }
            std::string name;
            if (!winplat::StrictUtf16ToUtf8(AccessList->GetNames(index), name))
                throw ESnapThreadError("Not well-formed.");
            // A name cut to fit would name another account, which an apply would then give
            // these rights: the item fails instead.
            if (winplat::AnsiPrefixLength(name, 255) < name.size())
                throw ESnapThreadError("Account name too long: " + name);
            entries += "A|" + name + "|" + letters + "\r\n";
        }
    } catch (...) {
        ReportError(Full);
        return;
    }
    SnapText->Write(entries);
    SnapText->WriteLn("E|");
    ++Succeeded;
}

// ---- termination and summary -----------------------------------------------------------------

void TSnapThread::FinishPass() {
    if (SnapText) {
        if (Mode == 0 && failure_) {
            SnapText.reset();  // discards the unfinished temporary file
        } else {
            try {
                SnapText->Close();
            } catch (...) {
                if (!failure_) failure_ = std::current_exception();
            }
            SnapText.reset();
        }
    }
    if (failure_) ProgressForm->ShowFailedItem(FailureText());
}

std::string TSnapThread::SummaryFirstLine() const {
    // A failed create pass wrote nothing: saying it created a snapshot would be false.
    if (Mode == 0 && failure_) return "Could not create snapshot for " + ItemPath("") + ".";
    if (Mode == 0) return "Created snapshot for " + ItemPath("") + ".";
    return "Applied snapshot " + SnapPath;
}

std::string TSnapThread::SummarySecondLine() const {
    if (Mode == 0 && failure_) return SnapPath + " was not written.";
    // An unreadable header leaves -1, which is no number of items.
    const std::int32_t total = Total < 0 ? 0 : Total;
    return IntToStr(Succeeded) + " files successfully processed out of " + IntToStr(total) + ".";
}

void TThreadCtrl::CancelClick(TObject*) {
    if (Thread) Thread->Terminate();
}

void TThreadCtrl::ThreadDone(TObject*) {
    if (!Thread) return;
    Thread->FinishPass();
    ShowSummary();
    PassFailed = Thread->PassFailed();
    Thread = nullptr;
}

void TThreadCtrl::ShowSummary() {
    if (Thread)
        Thread->ProgressForm->ShowSummary(Thread->SummaryFirstLine(), Thread->SummarySecondLine());
}

// ---- starters --------------------------------------------------------------------------------

namespace {

// The worker of the console pass that runs now, for CancelSnapshotPass.
std::mutex g_console_lock;
TSnapThread* g_console_worker = nullptr;

// Runs one worker to its end. The holder is shared with the worker's handlers, so it lives as long
// as either can still call it, whoever ends first.
bool RunWorker(TSnapThread* worker, TSnapReporter& reporter) {
    auto ctrl = std::make_shared<TThreadCtrl>();
    ctrl->Thread = worker;
    worker->OnTerminate = [ctrl](TObject* sender) { ctrl->ThreadDone(sender); };
    if (reporter.Console()) {
        // Console: the starter keeps the worker until its wait has returned, then frees it.
        std::unique_ptr<TSnapThread> owned(worker);
        worker->FreeOnTerminate = false;
        {
            std::lock_guard hold(g_console_lock);
            g_console_worker = worker;
        }
        struct Forget {
            ~Forget() {
                std::lock_guard hold(g_console_lock);
                g_console_worker = nullptr;
            }
        } forget;
        worker->Start();
        worker->WaitFor();
        if (worker->FatalException()) std::rethrow_exception(worker->FatalException());
        return !ctrl->PassFailed;
    }
    try {
        worker->Start();  // frees itself once its termination handler has run
    } catch (...) {
        delete worker;
        throw;
    }
    reporter.RunModal([ctrl] { ctrl->CancelClick(nullptr); });
    return !ctrl->PassFailed;
}

void CheckPaths(const std::string& SnapPath, const std::string& BasePath) {
    if (SnapPath.empty()) throw ESnapThreadError("No snapshot file given.");
    if (BasePath.empty()) throw ESnapThreadError("No start directory given.");
}

}  // namespace

void CancelSnapshotPass() {
    std::lock_guard hold(g_console_lock);
    if (g_console_worker) g_console_worker->Terminate();
}

bool StartSnapshotCreate(TAccessList& AccessList, bool Recurse, const std::string& SnapPath,
                         const std::string& BasePath, TSnapReporter& Reporter) {
    CheckPaths(SnapPath, BasePath);
    auto* worker = new TSnapThread(0, SnapPath, BasePath, &Reporter, &AccessList);
    worker->Recurse = Recurse;
    return RunWorker(worker, Reporter);
}

bool StartSnapshotApply(const std::string& SnapPath, const std::string& BasePath, std::uint8_t Mode,
                        TAccessList& AccessList, const TStringList* Params, bool Console,
                        TSnapReporter* Window) {
    // Mode 0 would be the create pass and rewrite the snapshot it was asked to apply.
    if (Mode < 1 || Mode > 3) throw ESnapThreadError("Invalid apply mode " + IntToStr(Mode) + ".");
    CheckPaths(SnapPath, BasePath);
    if (!Console && !Window) throw ESnapThreadError("No progress window for the apply.");
    ConsoleMode = Console;
    static TConsoleReporter console_reporter;
    TSnapReporter& reporter = Console ? static_cast<TSnapReporter&>(console_reporter) : *Window;
    auto* worker = new TSnapThread(Mode, SnapPath, BasePath, &reporter, &AccessList);
    worker->Params = Params;
    return RunWorker(worker, reporter);
}
