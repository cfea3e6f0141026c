// TProgressReporter: the windowed reporter of a snapshot operation, over the progress window.
//
// The worker's reports become the window's updates: the create pass's start (working layout,
// counting caption, gauge hidden), the start of the items (gauge "n of m" up to the item count),
// one update per item (its path, the gauge at the items started so far, repainted at once), a new
// line of the failed-items list per failure, the invalid-format error box (through the forms
// library's message layer, so the dialog hook answers it in tests), and the summary in the
// finished layout. RunModal shows the window modally with Cancel wired to the worker's stop
// request; the modal loop serves the worker's synchronised calls, and the window cannot close
// until the summary has ended the pass.
//
// Every member runs on the main thread (Console() is false). The reporter does not own the
// window: the form passed in must outlive every operation that reports to it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/progress.h"
#include "engine/snap_reporter.h"

class TProgressReporter final : public TSnapReporter {
  public:
    explicit TProgressReporter(TfrmProgress& Form) : form_(Form) {}

    TfrmProgress& Form() const { return form_; }

    bool Console() const override { return false; }
    void ShowCreateStart() override;
    void ShowProcessStart(std::uint8_t Mode, std::int32_t Total) override;
    void UpdateProgress(const std::string& CurrentItem, std::int32_t Processed,
                        std::int32_t Total) override;
    void ShowFailedItem(const std::string& Text) override;
    void ShowInvalidFormat() override;
    void ShowSummary(const std::string& First, const std::string& Second) override;
    void RunModal(const std::function<void()>& Cancel) override;

  private:
    TfrmProgress& form_;
};
