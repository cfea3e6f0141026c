#include "ctrl_hold.h"

TfrmCtrlHold* frmCtrlHold = nullptr;

TfrmCtrlHold::TfrmCtrlHold() : accPermsCtrl(std::make_unique<TAccessList>()) { FormCreate(this); }

TfrmCtrlHold::~TfrmCtrlHold() = default;

void TfrmCtrlHold::FormCreate(TObject*) {
    // Nothing depends on the results: the calls only bring the control to life before the worker
    // uses it. Drive c: may well not be a volume that keeps security.
    (void)accPermsCtrl->Count();
    try {
        accPermsCtrl->SetPathName(u"c:\\", true);
    } catch (...) {
    }
}
