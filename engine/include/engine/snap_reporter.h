// TSnapReporter: where a snapshot operation (create or apply pass) reports what it does.
//
// The worker (TSnapThread) never touches a window or the log directly: it calls its reporter.
// Two kinds exist. The console reporter (TConsoleReporter, Imprint and the console create tool)
// turns everything into log lines; its Console() is true, and the worker then calls
// UpdateProgress and ShowFailedItem directly on the worker thread (the main thread only waits, so
// log lines never interleave). A windowed reporter (the progress window) returns false; every one
// of its members is then called on the main thread, through synchronised calls of the worker or
// from the termination handler, so it may touch widgets freely.
//
// Order of calls in one operation: ShowCreateStart (create pass only), ShowProcessStart,
// ShowRestoredItem per item put back (a create pass right after ShowCreateStart, an apply right
// after reading its header, before anything else), UpdateProgress once per item and
// ShowFailedItem per failed item (interleaved), or
// ShowInvalidFormat instead of all of these after an unreadable apply header; ShowSummary last,
// always, also after a cancel or a failure. A windowed reporter also gets RunModal once, on the
// main thread, right after the worker has started. The reporter is owned by the caller and must
// outlive the operation; it owns nothing of the worker.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/engine_api.h"

class ENGINE_API TSnapReporter {
  public:
    virtual ~TSnapReporter();

    // True for a reporter that writes log lines and may be called on the worker thread.
    virtual bool Console() const = 0;

    // The counting walk of a create pass begins. Window: working layout, caption "Snapshot
    // Creation Progress", task "Adding Files to Process List...", gauge without text and hidden.
    virtual void ShowCreateStart() = 0;
    // The items are about to be processed; Total is their number. Window: Mode 0 sets the task
    // "Processing Permissions for :-"; modes 1-3 the working layout, caption "Snapshot
    // Application Progress" and task "Applying Permissions for :-". Then, in every mode, the
    // current-file label is emptied and the gauge shows numbers up to Total.
    virtual void ShowProcessStart(std::uint8_t Mode, std::int32_t Total) = 0;
    // One item begins: CurrentItem is its full path, Processed the number of items started so far
    // (this one included; 0 during the counting walk of a create pass, where Total is not known
    // yet). Window: the current-file label shows CurrentItem, the gauge Processed, repainted at
    // once. Console: the level-5 line "File <Processed> of <Total> - <CurrentItem>".
    virtual void UpdateProgress(const std::string& CurrentItem, std::int32_t Processed,
                                std::int32_t Total) = 0;
    // An item failed (Text is its full path), or the pass itself failed (Text says why). Window: a
    // new line of the list of failed items. Console: the level-1 line "Error :" + Text.
    virtual void ShowFailedItem(const std::string& Text) = 0;
    // A pass begins by putting back an item that an apply cut short by a kill or a crash left
    // half changed (Text says which, and whether it could be put back). Window: a new line of
    // the list of failed items, as ShowFailedItem. Console: a level-1 line.
    virtual void ShowRestoredItem(const std::string& Text);
    // The snapshot's header is not a snapshot header; nothing was applied. Window: the error
    // message box "Snapshot has invalid format." with an OK button. Console: the level-1 line
    // "Error :Snapshot has invalid format.".
    virtual void ShowInvalidFormat() = 0;
    // The operation has ended. First is "Created snapshot for <start directory>." or "Applied
    // snapshot <snapshot path>", Second "<n> files successfully processed out of <total>.".
    // Window: the finished layout (Cancel hidden, OK shown) with First as the task and Second as
    // the current-file text. Console: both as level-2 lines.
    virtual void ShowSummary(const std::string& First, const std::string& Second) = 0;
    // Windowed reporters only: show the window modally, with its Cancel button calling Cancel
    // (which asks the worker to stop at the next item and returns at once), and return when the
    // user has closed the finished window. The window's loop must serve the worker's
    // synchronised calls (CheckSynchronize). Never called for a console reporter.
    virtual void RunModal(const std::function<void()>& Cancel);
};

// The reporter of console mode: log lines through Log (MiscUtils), nothing else.
class ENGINE_API TConsoleReporter final : public TSnapReporter {
  public:
    bool Console() const override { return true; }
    void ShowCreateStart() override {}
    void ShowProcessStart(std::uint8_t, std::int32_t) override {}
    void UpdateProgress(const std::string& CurrentItem, std::int32_t Processed,
                        std::int32_t Total) override;
    void ShowFailedItem(const std::string& Text) override;
    void ShowRestoredItem(const std::string& Text) override;
    void ShowInvalidFormat() override;
    void ShowSummary(const std::string& First, const std::string& Second) override;
};
