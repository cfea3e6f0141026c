// TfrmProgress: the modal window shown while a snapshot pass runs on the worker thread: a task
// line, the item being processed, a gauge counting items ("n of m"), and once the pass has ended
// the two summary lines above the list of items that failed.
//
// The window belongs to the main thread; the worker reaches it only through synchronised calls.
// A pass is started with ShowPass (or BeginPass before ShowModal): from then until the pass ends
// (SetWorking with Working false, which the engine calls from its termination handler once the
// worker has finished) the window cannot close: its close box acts as Cancel and the window keeps
// waiting, and the OK button of an earlier pass never shows. The Start/Item/PassEnded members are
// the updates of one pass, in the order a reporter makes them.
#pragma once

#include <functional>
#include <string>

#include "engine/drag_gauge.h"
#include "vcl/ext_ctrls.h"
#include "vcl/forms.h"
#include "vcl/std_ctrls.h"

class TfrmProgress final : public TForm {
  public:
    TfrmProgress();

    TPanel* pnlLabels;
    TLabel* lblTaskName;
    TLabel* lblCurrentFile;
    TPanel* pnlGauge;
    TDragGauge* gauWorking;
    TPanel* pnlList;
    TLabel* lblError;
    TListBox* lbxErrors;
    TPanel* pnlButtons;
    TButton* btnCancel;
    TButton* btnOk;

    void btnOkClick();

    // Assigns the cancel operation of the pass just started, switches to the working layout and
    // marks the pass running.
    void BeginPass(std::function<void()> cancel);
    // BeginPass, then the modal showing; returns when OK closes the window after the pass.
    int ShowPass(std::function<void()> cancel);
    bool PassRunning() const { return pass_running_; }

    // The updates of one pass.
    void StartCreatePass();
    void StartWritingWalk(int item_count);
    void StartApplyPass(int item_count);
    void ItemVisited(const std::string& path, int visited);
    void ItemFailed(const std::string& path);
    void PassEnded(const std::string& first_line, const std::string& second_line);

  private:
    friend void SetWorking(TfrmProgress* form, bool working);
    void StartCounting(int item_count);

    bool pass_running_ = false;
};

extern TfrmProgress* frmProgress;

// Switches the window to the working layout (gauge and Cancel) or the finished one (error list
// and OK, the default button); the finished layout also ends the running pass.
void SetWorking(TfrmProgress* form, bool working);
