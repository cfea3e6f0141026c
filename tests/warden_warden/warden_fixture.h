// The Warden window over a fresh machine: ACL.OCX registered with the real regsvr, drive T:
// mapped to a folder of real files and descriptors, a drive on a file system that keeps no
// descriptors and a drive whose root descriptor cannot be read, local users in the account
// database. The window is created as the program creates it and driven headless; the snapshot
// fixture adds the program's dialogs and progress window, answered as a person would.
#pragma once

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/misc_utils.h"
#include "engine/progress.h"
#include "gui_test_support.h"
#include "machine/drives.h"
#include "vcl/com_ctrls.h"
#include "vcl/dialogs.h"
#include "vcl/std_ctrls.h"
#include "warden/ask.h"
#include "warden/get_accounts.h"
#include "warden/snap_lib.h"
#include "warden/snap_mode.h"
#include "warden/snap_mode_rules.h"
#include "warden/snap_paras.h"
#include "warden/warden.h"
#include "win/winhelp.h"
#include "worker_fixture.h"

namespace workertest {

class WardenWindow : public WorkerMachine {
  protected:
    void SetUp() override {
        WorkerMachine::SetUp();
        ASSERT_EQ(WriteDacl("T:\\", {{0, 3, kFullControl, kEveryone}}), 0u);
        MakeDir("data");
        MakeFile("data/report.txt", "x");
        MakeFile("data/setup.exe", "x");
        ASSERT_EQ(WriteDacl(Nt("data\\report.txt"), {{0, 0, 0x1200A9, Sid("alice")}}), 0u);
        // P: lies on a file system that keeps no descriptors (the control refuses it with 1008);
        // the root of J: carries a descriptor that cannot be read (1003).
        machine::MapDrive('P', "/proc");
        const std::string damaged = machine_.MapDrive('J');
        ASSERT_EQ(setxattr(damaged.c_str(), "user.ntsd", "junk", 4, 0), 0);
        TDialogHook::ClearShown();
        frmAppWarden = new TfrmAppWarden();
        frmAppWarden->DoCreate();
        w_ = frmAppWarden;
    }
    void TearDown() override {
        delete w_;
        shell_.reset();
        frmAppWarden = nullptr;
        WinHelpA(nullptr, nullptr, HELP_QUIT, 0);
        TDialogHook::ClearShown();
        WorkerMachine::TearDown();
    }

    // The drive letters the directory tree lists ("T:", ...).
    std::set<std::string> ListedDrives() const {
        std::set<std::string> drives;
        for (TTreeNode* n = w_->treShell->Items().GetFirstNode(); n; n = n->GetNextSibling()) {
            std::string drive;
            InParens(n->Text(), drive);
            drives.insert(drive);
        }
        return drives;
    }

    // Hosts the module in a shell window with a status bar, as the program does.
    void Attach() {
        shell_ = std::make_unique<TForm>();
        shell_->resize(900, 560);
        status_ = new TStatusBar(shell_.get());
        status_->SetSimplePanel(true);
        shell_->show();
        AttachApp(shell_.get(), status_);
        Settle();
    }
    // The texts of the item tree's visible lines, depth first.
    std::vector<std::string> ItemLines() const {
        std::vector<std::string> lines;
        for (TTreeNode* n = w_->treItems->Items().GetFirstNode(); n; n = n->GetNext())
            if (n->IsVisible()) lines.push_back(n->Text());
        return lines;
    }
    // Row r of the grid: its key and its eight marks as one string ("X" or " " each).
    std::pair<std::string, std::string> Row(int r) const {
        std::string marks;
        for (int c = 1; c <= 8; ++c) {
            const std::string cell = w_->stgPerms->Cells(c, r);
            marks += cell.empty() ? "." : cell;
        }
        return {w_->stgPerms->Cells(0, r), marks};
    }
    int RowOf(const std::string& key) const {
        for (int r = 1; r < w_->stgPerms->RowCount(); ++r)
            if (w_->stgPerms->Cells(0, r) == key) return r;
        return -1;
    }
    TTreeNode* ItemNode(const std::string& text) const {
        for (TTreeNode* n = w_->treItems->Items().GetFirstNode(); n; n = n->GetNext())
            if (n->Text() == text) return n;
        return nullptr;
    }

    TfrmAppWarden* w_ = nullptr;
    std::unique_ptr<TForm> shell_;
    TStatusBar* status_ = nullptr;
};

// The snapshot and library commands with the program's dialogs and progress window, each answered
// the way a person would: the snapshot dialog filled in and confirmed, the progress window's OK
// pressed once the pass has ended.
class WardenSnapshots : public WardenWindow {
  protected:
    void SetUp() override {
        WardenWindow::SetUp();
        snaps_ = machine_.MapDrive('S');
        frmProgress = new TfrmProgress();
        Create(frmSnapMode);
        Create(frmSnapParas);
        Create(frmAsk);
        Create(frmLibrary);
        Create(frmGetAccounts);
        Attach();
        w_->treShell->GoToPath("T:\\data");
        Settle();
        // Presses OK of the progress window whenever a pass has ended there.
        QObject::connect(&progress_poll_, &QTimer::timeout, [this] {
            if (!frmProgress->isVisible()) return;
            progress_seen_ = true;
            if (!frmProgress->PassRunning() && frmProgress->btnOk->isVisibleTo(frmProgress)) {
                failed_ = frmProgress->lbxErrors->Items();
                QTest::mouseClick(frmProgress->btnOk, Qt::LeftButton);
            }
        });
        progress_poll_.start(10);
    }
    void TearDown() override {
        progress_poll_.stop();
        WardenWindow::TearDown();
        for (TForm** form :
             {reinterpret_cast<TForm**>(&frmSnapMode), reinterpret_cast<TForm**>(&frmSnapParas),
              reinterpret_cast<TForm**>(&frmAsk), reinterpret_cast<TForm**>(&frmLibrary),
              reinterpret_cast<TForm**>(&frmGetAccounts)}) {
            delete *form;
            *form = nullptr;
        }
        delete frmProgress;
        frmProgress = nullptr;
    }
    // As the program creates its dialogs, but owned by the test.
    template <class T>
    static void Create(T*& form) {
        form = new T();
        form->DoCreate();
    }
    // Runs answer once form shows, as the person in front of it would.
    static void WhenShown(QWidget* form, std::function<void()> answer) {
        auto* poll = new QTimer();
        QObject::connect(poll, &QTimer::timeout, [poll, form, answer] {
            if (!form->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            answer();
        });
        poll->start(5);
    }
    // Answers the account picker once it shows: these users, Read when adding, then OK.
    void PickOnShow(std::vector<std::string> users) {
        WhenShown(frmGetAccounts, [users] {
            frmGetAccounts->chkUsers->SetChecked(true);
            TListBoxTabs* names = frmGetAccounts->lbxNameList;
            for (const std::string& user : users)
                for (int i = 0; i < names->Count(); ++i)
                    if (names->Item(i).rfind(user + "\t", 0) == 0 || names->Item(i) == user)
                        names->SetSelected(i, true);
            if (!users.empty()) frmGetAccounts->btnAddClick();
            if (frmGetAccounts->AddMode) frmGetAccounts->chkRead->SetChecked(true);
            QTest::mouseClick(frmGetAccounts->btnOk, Qt::LeftButton);
        });
    }
    // Answers the snapshot dialog once it shows: the location, then OK.
    void AnswerSnapMode(const std::string& location, std::function<void()> more = nullptr) {
        WhenShown(frmSnapMode, [=] {
            frmSnapMode->edtSnapLoc->SetText(location);
            // Applying, the person also says whether the location is a snapshot or a library.
            if (!frmSnapMode->IsCreate()) frmSnapMode->rgpType->SetItemIndex(sftSnapshot);
            if (more) more();
            QTest::mouseClick(frmSnapMode->btnOK, Qt::LeftButton);
        });
    }
    std::string Snap(const std::string& name) const {
        std::ifstream in(snaps_ + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::string snaps_;
    QTimer progress_poll_;
    bool progress_seen_ = false;
    std::vector<std::string> failed_;
};

}  // namespace workertest
