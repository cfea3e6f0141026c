// The snapshot worker: one thread per snapshot operation, with its holder and its two starters.
//
// TSnapThread.Mode 0 is the create pass: it walks the start directory (BasePath) and writes the
// snapshot file (SnapPath) with every item's entries as the access-list control gives them. Modes
// 1, 2 and 3 are the apply pass in the replace, add and delete modes: it reads the snapshot and
// changes each item's entries through the control. Every item is loaded, read and changed through
// AccessList on the worker thread while the main thread waits (in the progress window's loop or in
// WaitFor), so the control is never called by two threads at once. Progress, failed items and the
// summary go to the reporter (snap_reporter.h).
//
// What a pass guarantees:
// - create: the snapshot is written to a temporary file beside SnapPath and renamed over it when
//   the pass ends (cancelled or not); when the pass fails, the old snapshot stays as it was.
// - apply: an item is changed only when its path stays below the start directory, its kind on
//   disk matches its line, and every account line is well formed and names an account that
//   exists; otherwise it is reported and left untouched. In replace mode an item whose change
//   fails partway gets its access list back as it was before the pass touched it. While an item
//   is being changed, its stored descriptor as it was is kept in the process's journal
//   (win/descriptor_journal.h); a stop request is seen only between items.
// - either: a pass first puts back, byte for byte, every item that an apply of a process that
//   has ended (killed, crashed) left in its journal, and reports each one.
// - either: a failure of the pass itself (a snapshot file that cannot be read or written) ends the
//   pass; the termination handler still reports it and the summary, and PassFailed() is true.
//
// Ownership: the starters create one TThreadCtrl and one TSnapThread per operation. AccessList,
// Params and the reporter belong to the caller and must outlive the operation.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/acl_lib_tlb.h"
#include "engine/engine_api.h"
#include "engine/perms_convert.h"
#include "engine/snap_reporter.h"
#include "rtl/string_list.h"
#include "rtl/text_file.h"
#include "rtl/thread.h"
#include "win/descriptor_journal.h"
#include "win/security.h"

// A snapshot operation asked for something it cannot do (an apply mode other than 1 to 3, a
// windowed operation without a window).
class ENGINE_API ESnapThreadError : public Exception {
  public:
    using Exception::Exception;
    ~ESnapThreadError() override;
};

// Set by StartSnapshotApply to its Console argument; false when the program starts.
ENGINE_API extern bool ConsoleMode;

class ENGINE_API TSnapThread final : public TThread {
  public:
    // Stores the values; Succeeded 0; FreeOnTerminate set. The thread is created suspended: the
    // starter sets Recurse, Params and OnTerminate, then calls Start.
    TSnapThread(std::uint8_t Mode, std::string SnapPath, std::string BasePath,
                TSnapReporter* ProgressForm, TAccessList* AccessList);
    ~TSnapThread() override;

    std::uint8_t Mode;
    bool Recurse = false;
    TSnapReporter* ProgressForm;
    TAccessList* AccessList;
    const TStringList* Params = nullptr;
    std::string SnapPath;
    // The start directory without a trailing "\" ("c:" for the root of c:), made absolute when
    // it was given relative to the current directory; item paths are BasePath followed by their
    // relative path, the start directory itself is ItemPath("").
    std::string BasePath;
    std::string CurrentItem;
    std::int32_t Processed = 0;
    std::int32_t Total = 0;
    std::int32_t Succeeded = 0;
    std::unique_ptr<TextFile> SnapText;

    // True when an exception ended the pass; FailureText says what it was.
    bool PassFailed() const { return static_cast<bool>(failure_); }
    std::string FailureText() const;

    // The full path of an item: BasePath + RelPath, and the root "X:\" for the start directory
    // of a drive root.
    std::string ItemPath(const std::string& RelPath) const;

    // Run by the holder's ThreadDone on the main thread: closes the snapshot file (a failed create
    // pass discards its temporary file instead) and reports a failure of the pass.
    void FinishPass();
    // The two lines of the summary, as the reporter shows them.
    std::string SummaryFirstLine() const;
    std::string SummarySecondLine() const;

  protected:
    void Execute() override;

  private:
    // Both passes.
    void SetCurrentItem(const std::string& Path);
    void ReportError(const std::string& Path);
    void UpdateProgress();
    void ShowCreateStart();
    void ShowProcessStart();
    // Runs a reporter call on the main thread, or directly for a console reporter.
    void Report(const std::function<void()>& Call);
    // Puts back the items that interrupted applies of ended processes left half changed.
    void PutBackInterruptedItems();

    // Create pass.
    void CreatePass();
    // IsLink: the item is a symbolic link; it is counted and reported, never followed.
    void WalkDirectory(const std::string& RelPath, bool Counting, bool NoDescend,
                       bool IsLink = false);
    // The names of links carry a mark as their object.
    void ListDirectory(TStringList& Dirs, TStringList& Files, const std::string& Dir);
    void SnapItem(const std::string& RelPath, bool IsDir, bool IsLink = false);

    // Apply pass.
    void ApplyPass();
    void ApplySnapshotFile();
    // PathValid false: the item line's path leaves the start directory; reported, not loaded.
    void ApplyItem(const std::string& Path, bool IsDir, const TStringList& Lines, bool PathValid);
    // Splits one gathered account line: false when it lacks a field, the account is empty or
    // holds a NUL or ill-formed UTF-8, a permission string is not eight characters, or a
    // placeholder "$n" has no value. Delete mode reads the account field only (Code 0).
    bool ParseAccountLine(const std::string& Line, bool IsDir, std::string& Account,
                          TRightsCode& Code) const;
    // True when a name of Path below the start directory is a symbolic link; Attributes are the
    // item's own, just read.
    bool ReachedThroughLink(const std::string& Path, DWORD Attributes) const;
    // Every line parses and every account exists; run before the item's first change.
    bool CheckAccountLines(bool IsDir, const TStringList& Lines);
    // True when the item's stored list `stored` already is, byte for byte, what the item's
    // account lines would leave when written to `start` (nullptr: an emptied list); the list is
    // then written once, which stores nothing new, and `written` says whether that succeeded.
    bool AlreadyHoldsResult(bool IsDir, const TStringList& Lines, const ACL* start, ACL* stored,
                            bool& written);
    bool ReplaceAccounts(bool IsDir, const TStringList& Lines);
    bool ReplaceInPlace(bool IsDir, const TStringList& Lines, PACL Stored);
    bool MergeAccounts(bool IsDir, const TStringList& Lines);
    // True when the item's stored list holds an entry of one of the accounts of Lines (or it
    // cannot be read): after a load that could not list the entries, a delete cannot tell.
    bool StoresAnyAccount(bool IsDir, const TStringList& Lines);

    std::exception_ptr failure_;
    std::string item_path_;  // apply: the full path of the item being changed
    bool partial_load_ = false;  // the item's load could not name an entry (1005)
    // apply: what the journal read of the item before its change
    winplat::JournalRead recorded_;
    // Account name (upper case) -> its SID, empty when it does not resolve; for this pass.
    std::unordered_map<std::string, std::vector<std::uint8_t>> resolved_;
};

// The holder of one operation: the Cancel handler and the termination handler point here.
class ENGINE_API TThreadCtrl final : public TObject {
  public:
    // The worker it serves; cleared by ThreadDone, because a self-freeing worker is gone after it.
    TSnapThread* Thread = nullptr;
    // Set by ThreadDone: an exception ended the pass.
    bool PassFailed = false;
    // Asks the worker to stop at the next item; does nothing once the worker has ended.
    void CancelClick(TObject* Sender);
    // The worker's termination handler (main thread): closes the snapshot file, then ShowSummary.
    void ThreadDone(TObject* Sender);
    void ShowSummary();
};

// A create pass of BasePath into SnapPath. A windowed Reporter runs modally until the user closes
// it; a console Reporter makes this wait for the worker. Returns false when the pass itself failed
// (it was reported); the items that failed are reported and do not make it false.
ENGINE_API bool StartSnapshotCreate(TAccessList& AccessList, bool Recurse,
                                    const std::string& SnapPath, const std::string& BasePath,
                                    TSnapReporter& Reporter);
// An apply pass in Mode 1 (replace), 2 (add) or 3 (delete); any other mode raises
// ESnapThreadError before anything is done. Console: log lines, returning when the worker has
// ended and the summary is logged. Otherwise Window (required) runs modally. Params (may be null)
// is read during the pass only. Returns false when the pass itself failed.
ENGINE_API bool StartSnapshotApply(const std::string& SnapPath, const std::string& BasePath,
                                   std::uint8_t Mode, TAccessList& AccessList,
                                   const TStringList* Params, bool Console,
                                   TSnapReporter* Window = nullptr);

// Asks the pass that runs in console mode to stop at the next item, as Cancel does in the window:
// the item being changed is finished, the summary follows. Any thread may call it (Imprint's
// signal watcher does); nothing happens when no console pass runs.
ENGINE_API void CancelSnapshotPass();

// Whether an item line's relative path stays inside the start directory: empty, or "\" + name
// repeated, where no name is empty, "." or "..", or holds / : * ? " < > | or a control character.
ENGINE_API bool IsValidItemPath(const std::string& RelPath);
