// TfrmSplash: the splash screen shown while the windowed program starts, and the permission
// manager's about box; one window class arranged by FormView in either layout.
//
// The window is made, arranged with FormView, shown, and freed by whoever uses it, each time
// anew; frmSplash names the window of the current use (null otherwise). Creating it reads the
// machine's facts (TSysInfo). The splash layout is a borderless picture with the version and a
// loading message, 281 pixels high inside; the about layout is a fixed dialog, 399 pixels high
// inside, with the version, the current user, the operating system, the hardware and "Ok". A
// current user that cannot be read is reported in a message box ("Get User failed"); the box
// still opens, with an empty user line.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <memory>
#include <string>

#include "components/sys_info.h"
#include "vcl/forms.h"

class TBevel;
class TButton;
class TImage;
class TLabel;
class TPanel;

class TfrmSplash final : public TForm {
  public:
    explicit TfrmSplash(QWidget* owner = nullptr);
    ~TfrmSplash() override;

    // Arranges the window; call it after creation and before showing.
    void FormView(bool AsAbout, const std::string& VersionText);

    TPanel* pnlInfo;
    TImage* imgProgram;
    TLabel* lblAppInfo;
    TPanel* pnlMesg;
    TPanel* pnlSysInfo;
    TLabel* lblNameDesc;
    TLabel* lblNameInfo;
    TLabel* lblOperSysDesc;
    TLabel* lblOperSysInfo;
    TLabel* lblHardwareDesc;
    TLabel* lblHardwareInfo;
    TBevel* bvlLine;
    TPanel* pnlButt;
    TButton* btnOk;
    std::unique_ptr<TSysInfo> conSysInfo;
};

extern TfrmSplash* frmSplash;

// The program picture (300 x 191) that the splash and the about box show.
QPixmap ProgramPicture();
// The program's icon: the gatehouse of the program picture.
QIcon ProgramIcon();
