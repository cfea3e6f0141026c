// CtrlHold: the hidden host of the access-list control in Imprint.
//
// TfrmCtrlHold is never shown; it exists so that the control is created on the main thread and
// lives until the apply has returned. Creating it creates the control by its class identifier
// through the registry (an unregistered control raises the COM layer's exception) and runs
// FormCreate, which brings the control to life: it reads Count and loads "c:\" as a directory,
// ignoring any failure of that load. The worker then uses accPermsCtrl on its own thread while the
// main thread waits. The creator owns the form; destroying it releases the control.
#pragma once

#include <memory>
#include <string>

#include "engine/acl_lib_tlb.h"
#include "rtl/object.h"

class TfrmCtrlHold final : public TObject {
  public:
    TfrmCtrlHold();
    ~TfrmCtrlHold() override;

    const std::string Caption = "frmCtrlHold";
    std::unique_ptr<TAccessList> accPermsCtrl;

    void FormCreate(TObject* Sender);
};

// The instance while the apply runs; null otherwise.
extern TfrmCtrlHold* frmCtrlHold;
