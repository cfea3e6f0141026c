/*
 * Turns a pass's progress, failures and closing summary into log lines, and supplies the base
 * reporter's fallbacks.
 */
#include "engine/snap_reporter.h"

#include "engine/misc_utils.h"
#include "rtl/sysutils.h"

TSnapReporter::~TSnapReporter() = default;

// Does nothing by default; RunWorker returns before this call when Console() is true.
void TSnapReporter::RunModal(const std::function<void()>&) {}

// A reporter that overrides only ShowFailedItem still shows restored items.
void TSnapReporter::ShowRestoredItem(const std::string& Text) { ShowFailedItem(Text); }

void TConsoleReporter::UpdateProgress(const std::string& CurrentItem, std::int32_t Processed,
                                      std::int32_t Total) {
    Log(LOG_ALL, "File " + IntToStr(Processed) + " of " + IntToStr(Total) + " - " + CurrentItem);
}

void TConsoleReporter::ShowFailedItem(const std::string& Text) {
    Log(LOG_ERRORS, "Error :" + Text);
}

// Skips the base fallback, which would put "Error :" before "Restored ..." messages.
void TConsoleReporter::ShowRestoredItem(const std::string& Text) { Log(LOG_ERRORS, Text); }

void TConsoleReporter::ShowInvalidFormat() {
    Log(LOG_ERRORS, "Error :Snapshot has invalid format.");
}

void TConsoleReporter::ShowSummary(const std::string& First, const std::string& Second) {
    Log(LOG_STATUS, First);
    Log(LOG_STATUS, Second);
}
