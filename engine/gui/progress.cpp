/*
 * Lays out one window for two states and switches between them: a running pass shows the gauge and
 * Cancel, an ended pass the failure list and OK. BeginPass stores the cancel operation and enters
 * the running state; the Start, Item and PassEnded calls then feed the controls until PassEnded
 * enters the ended state. The flag pass_running_, changed only in SetWorking, decides whether the
 * close box and OK may close the window.
 */
#include "engine/progress.h"

TfrmProgress* frmProgress = nullptr;

namespace {
constexpr int kClientWidth = 305;
}

TfrmProgress::TfrmProgress() {
    setObjectName("frmProgress");
    SetCaption("Progress");
    SetPosition(poScreenCenter);
    QWidget* client = Client();
    client->resize(kClientWidth, 221);
    resize(kClientWidth, 221);

    pnlLabels = new TPanel(client);
    pnlLabels->setObjectName("pnlLabels");
    pnlLabels->SetBevelOuter(bvNone);
    pnlLabels->resize(kClientWidth, 45);
    SetAlign(pnlLabels, alTop);
    lblTaskName = new TLabel(pnlLabels);
    lblTaskName->setObjectName("lblTaskName");
    lblTaskName->move(8, 8);
    lblTaskName->SetCaption("lblTaskName");
    lblCurrentFile = new TLabel(pnlLabels);
    lblCurrentFile->setObjectName("lblCurrentFile");
    lblCurrentFile->SetAutoSize(false);
    lblCurrentFile->setGeometry(8, 24, 277, 16);

    pnlGauge = new TPanel(client);
    pnlGauge->setObjectName("pnlGauge");
    pnlGauge->SetBevelOuter(bvNone);
    pnlGauge->setGeometry(0, 45, kClientWidth, 45);
    gauWorking = new TDragGauge(pnlGauge);
    gauWorking->setObjectName("gauWorking");
    gauWorking->setGeometry(4, 10, 297, 25);
    gauWorking->SetAllowUserDrag(false);
    gauWorking->SetBarColor(clTeal);
    gauWorking->SetBorderStyle(bsSimple);
    gauWorking->SetTextStyle(tsNumbers);
    QFont gauge_font = gauWorking->font();
    gauge_font.setBold(true);
    gauWorking->setFont(gauge_font);  // its own font, not the form's

    pnlList = new TPanel(client);
    pnlList->setObjectName("pnlList");
    pnlList->SetBevelOuter(bvNone);
    // Shares its top edge, 45, with pnlGauge, so the two panels overlap and only one may be
    // visible at a time; SetWorking sees to that.
    pnlList->setGeometry(0, 45, kClientWidth, 141);
    lblError = new TLabel(pnlList);
    lblError->setObjectName("lblError");
    lblError->move(8, 2);
    lblError->SetCaption("Failed Files:");
    lbxErrors = new TListBox(pnlList);
    lbxErrors->setObjectName("lbxErrors");
    lbxErrors->setGeometry(8, 18, 289, 117);

    pnlButtons = new TPanel(client);
    pnlButtons->setObjectName("pnlButtons");
    pnlButtons->SetBevelOuter(bvNone);
    pnlButtons->resize(kClientWidth, 35);
    SetAlign(pnlButtons, alBottom);
    btnCancel = new TButton(pnlButtons);
    btnCancel->setObjectName("btnCancel");
    btnCancel->SetCaption("&Cancel");
    btnCancel->setGeometry((kClientWidth - 75) / 2, 5, 75, 25);
    btnCancel->SetDefault(true);
    btnOk = new TButton(pnlButtons);
    btnOk->setObjectName("btnOk");
    btnOk->SetCaption("&Ok");
    btnOk->setGeometry((kClientWidth - 75) / 2, 5, 75, 25);
    btnOk->OnClick = [this] { btnOkClick(); };

    SetBorderStyle(bsSingle);
    SetClientWidth(kClientWidth);
    SetClientHeight(pnlLabels->height() + pnlButtons->height() + pnlGauge->height() +
                    pnlList->height());

    // While a pass runs, the close box asks the worker to stop and the window keeps waiting:
    // the worker still uses the access-list control, which the main thread must not touch.
    OnCloseQuery = [this](bool& can_close) {
        // Leaves can_close as the caller set it, so an ended pass does not hold the window open.
        if (!pass_running_) return;
        can_close = false;
        // Calling an empty std::function would throw, hence the test. Repeated close attempts call
        // the cancel operation again, so it must tolerate that.
        if (btnCancel->OnClick) btnCancel->OnClick();
    };
}

void TfrmProgress::btnOkClick() {
    if (pass_running_) return;
    Close();
}

// Both branches set every panel and button that differs, so the call works from either state and
// may be repeated. The client height is the label and button panels plus the visible middle one:
// 45 + 35 + 45 = 125 while working, 45 + 35 + 141 = 221 when finished.
void SetWorking(TfrmProgress* form, bool working) {
    form->hide();
    int sum = form->pnlLabels->height() + form->pnlButtons->height();
    if (working) {
        form->pass_running_ = true;
        form->lblCurrentFile->SetCaption("");
        form->gauWorking->SetCurValue(0);
        // Failures of the previous pass stay listed until here; the finished branch must not clear
        // them, since that is when they are read.
        form->lbxErrors->Clear();
        form->pnlGauge->show();
        form->pnlGauge->raise();
        form->pnlList->hide();
        form->btnCancel->show();
        form->btnCancel->SetDefault(true);
        form->btnOk->hide();
        form->SetClientHeight(sum + form->pnlGauge->height());
    } else {
        form->pass_running_ = false;
        form->pnlGauge->hide();
        form->pnlList->show();
        form->pnlList->raise();
        form->btnCancel->hide();
        form->btnOk->show();
        form->btnOk->SetDefault(true);
        form->SetClientHeight(sum + form->pnlList->height());
    }
    form->show();
}

// The cancel operation is assigned before the pass is marked running, because from then on the
// close box relies on it.
void TfrmProgress::BeginPass(std::function<void()> cancel) {
    btnCancel->OnClick = std::move(cancel);
    SetWorking(this, true);
}

int TfrmProgress::ShowPass(std::function<void()> cancel) {
    BeginPass(std::move(cancel));
    return ShowModal();
}

void TfrmProgress::StartCounting(int item_count) {
    lblCurrentFile->SetCaption("");
    gauWorking->SetTextStyle(tsNumbers);
    // The gauge does not clamp its value again when the maximum changes; it relies on SetWorking
    // having put the value back to 0.
    gauWorking->SetMaxValue(item_count);
    gauWorking->show();
}

void TfrmProgress::StartCreatePass() {
    SetWorking(this, true);
    SetCaption("Snapshot Creation Progress");
    lblTaskName->SetCaption("Adding Files to Process List...");
    gauWorking->SetTextStyle(tsNone);
    // Hides the gauge itself, not its panel, so the layout keeps its height; StartCounting shows
    // it again once the total is known.
    gauWorking->hide();
}

// Does not call SetWorking, which would clear the failures already listed during the counting
// walk.
void TfrmProgress::StartWritingWalk(int item_count) {
    lblTaskName->SetCaption("Processing Permissions for :-");
    StartCounting(item_count);
}

void TfrmProgress::StartApplyPass(int item_count) {
    SetWorking(this, true);
    SetCaption("Snapshot Application Progress");
    lblTaskName->SetCaption("Applying Permissions for :-");
    StartCounting(item_count);
}

void TfrmProgress::ItemVisited(const std::string& path, int visited) {
    lblCurrentFile->SetCaption(path);
    gauWorking->SetCurValue(visited);
    // Paints at once instead of waiting for the event loop to get to a queued update.
    repaint();
}

void TfrmProgress::ItemFailed(const std::string& path) { lbxErrors->Add(path); }

void TfrmProgress::PassEnded(const std::string& first_line, const std::string& second_line) {
    // Ends the pass first, which unlocks closing; the finished branch leaves both labels alone, so
    // they are free to carry the summary.
    SetWorking(this, false);
    lblTaskName->SetCaption(first_line);
    lblCurrentFile->SetCaption(second_line);
}
