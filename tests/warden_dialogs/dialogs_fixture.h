// The dialogs' fixture: a real account database (a workstation in domain CORP, which trusts
// PARTNER), real files on mapped drive S:, the help file in the current directory, and the
// question dialog and the account picker made as the program makes them. With the helpers that
// drive the dialogs headless: clicks, control keys, the message boxes shown, the help page open.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gui_test_support.h"
#include "roster_link.h"
#include "support/account_world.h"
#include "vcl/dialogs.h"
#include "vcl/ext_ctrls.h"
#include "vcl/forms.h"
#include "warden/ask.h"
#include "warden/get_accounts.h"
#include "win/winhelp.h"

namespace dialogtest {

namespace fs = std::filesystem;

// Runs f once the modal loop that the next call starts is running.
inline void Then(std::function<void()> f) { QTimer::singleShot(0, qApp, std::move(f)); }

inline void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// Ctrl and a letter as the keyboard delivers it: the event's text is the control character
// (Ctrl+V carries 0x16), not the letter that QTest::keyClick would put there.
inline void ControlKey(QWidget* widget, Qt::Key letter) {
    const QChar control(static_cast<char16_t>(letter - Qt::Key_A + 1));
    QTest::sendKeyEvent(QTest::Click, widget, letter, QString(control), Qt::ControlModifier);
}

inline std::vector<std::string> Texts() {
    std::vector<std::string> out;
    // Message boxes only: file dialogs have no text.
    for (const TShownDialog& d : TDialogHook::Shown())
        if (!d.text.empty()) out.push_back(d.text);
    return out;
}

// Panels only group controls: a window in two colours looks broken.
inline void ExpectOneBackground(TForm* form) {
    const TColor background = QColorToColor(form->palette().color(QPalette::Window));
    int panels = 0;
    for (const QWidget* widget : form->findChildren<QWidget*>()) {
        // The forms library's classes carry no meta-object of their own: ask C++, not Qt.
        const auto* panel = dynamic_cast<const TPanel*>(widget);
        if (!panel) continue;
        ++panels;
        EXPECT_EQ(ColorToRGB(panel->Color()), background) << panel->objectName().toStdString();
    }
    EXPECT_GT(panels, 0) << form->objectName().toStdString();
}

inline QTextBrowser* HelpBrowser() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "HelpViewer") return w->findChild<QTextBrowser*>("HelpBrowser");
    return nullptr;
}

inline std::string HelpPage() {
    QTextBrowser* browser = HelpBrowser();
    return browser ? fs::path(browser->source().path().toStdString()).filename().string() : "";
}

class Dialogs : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = world_.temp.MapDrive('S');
        // The help file by its bare name, found in the current directory.
        previous_cwd_ = fs::current_path();
        fs::current_path(world_.temp.root());
        fs::create_directories("Brackdoc.HLP");
        std::ofstream("Brackdoc.HLP/index.html") << "<h1>Contents</h1>";
        for (int context : {300, 400, 500, 600, 700})
            std::ofstream("Brackdoc.HLP/" + std::to_string(context) + ".html") << context;
        SetWardenLink(&link_);
        TDialogHook::ClearShown();
        frmAsk = new TfrmAsk();
        frmAsk->DoCreate();
        frmGetAccounts = new TfrmGetAccounts();
        frmGetAccounts->DoCreate();
    }
    void TearDown() override {
        WinHelpA(nullptr, nullptr, HELP_QUIT, 0);
        delete frmGetAccounts;
        frmGetAccounts = nullptr;
        delete frmAsk;
        frmAsk = nullptr;
        SetWardenLink(nullptr);
        fs::current_path(previous_cwd_);
    }
    void Put(const std::string& name, const std::string& bytes) const {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::string Path(std::string name) {
        std::replace(name.begin(), name.end(), '/', '\\');
        return "S:\\" + name;
    }

    AccountWorld world_;
    RosterLink link_{world_.local.name};
    fs::path dir_;
    fs::path previous_cwd_;
};

}  // namespace dialogtest
