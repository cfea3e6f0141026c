#include "engine/progress_reporter.h"

#include "vcl/dialogs.h"

void TProgressReporter::ShowCreateStart() { form_.StartCreatePass(); }

void TProgressReporter::ShowProcessStart(std::uint8_t Mode, std::int32_t Total) {
    if (Mode == 0) {
        form_.StartWritingWalk(Total);  // the create pass's layout is already up
    } else {
        form_.StartApplyPass(Total);
    }
}

void TProgressReporter::UpdateProgress(const std::string& CurrentItem, std::int32_t Processed,
                                       std::int32_t) {
    form_.ItemVisited(CurrentItem, Processed);
}

void TProgressReporter::ShowFailedItem(const std::string& Text) { form_.ItemFailed(Text); }

void TProgressReporter::ShowInvalidFormat() {
    MessageDlg("Snapshot has invalid format.", mtError, {mbOK}, 0);
}

void TProgressReporter::ShowSummary(const std::string& First, const std::string& Second) {
    form_.PassEnded(First, Second);
}

void TProgressReporter::RunModal(const std::function<void()>& Cancel) {
    // Until the summary ends the pass, the close box and Enter act as Cancel and the window stays:
    // the worker still uses the access-list control, so the starter must not return before it.
    form_.ShowPass(Cancel);
}
