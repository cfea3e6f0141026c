// Start-up over its own application object: the splash for at least a second under the busy
// cursor while the windows are made in their order, the title and help file, the loop ended by
// Exit, and the windows destroyed in the reverse order when the application goes.
#include "gatehouse/start_up.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "gatehouse/main_form.h"
#include "shell/splash.h"
#include "support/temp_machine.h"
#include "test_module.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/menus.h"

namespace {

std::vector<std::string> g_events;

// A window that records its creation handler and destruction, and what it saw when created.
template <int N>
class TfrmRecorder final : public TForm {
  public:
    TfrmRecorder() { setObjectName(QString("frmRecorder%1").arg(N)); }
    ~TfrmRecorder() override { g_events.push_back("freed " + objectName().toStdString()); }

  protected:
    void FormCreate() override {
        g_events.push_back("create " + objectName().toStdString() +
                           (frmSplash && frmSplash->isVisible() ? " under splash" : "") +
                           (Screen->Cursor() == crHourGlass ? " busy" : ""));
    }
    void FormDestroy() override { g_events.push_back("destroy " + objectName().toStdString()); }
};

TfrmRecorder<1>* frmFirst = nullptr;
TfrmRecorder<2>* frmSecond = nullptr;
TTestModule* frmModule = nullptr;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

TEST(StartUp, CreatesWindowsInOrderUnderTheSplashAndDestroysThemInReverse) {
    TempMachine machine;
    int argc = 1;
    char name[] = "gatehouse";
    char* argv[] = {name, nullptr};
    auto application = std::make_unique<TApplication>(argc, argv);
    TDialogHook::Install();

    const auto started = std::chrono::steady_clock::now();
    double splash_seconds = 0;
    std::vector<TFormStep> forms = {
        {"frmMain", [&] {
             splash_seconds = Seconds(started);
             Application->CreateForm(frmMain);
             frmMain->OnDestroy = [] { g_events.push_back("destroy frmMain"); };
             g_events.push_back("created frmMain");
         }},
        {"frmAppWarden", [] {
             Application->CreateForm(frmModule);
             frmModule->OnDestroy = [] { g_events.push_back("destroy module"); };
             frmMain->SetAppModule(frmModule);
             g_events.push_back("created module");
         }},
        {"frmFirst", [] { Application->CreateForm(frmFirst); }},
        {"frmSecond", [] { Application->CreateForm(frmSecond); }},
    };
    StartUp(forms);

    EXPECT_GT(splash_seconds, 1.0) << "the splash stays a second before any window is made";
    EXPECT_EQ(frmSplash, nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(Application->MainForm(), frmMain);
    EXPECT_EQ(Application->Title(), "Harrow");
    EXPECT_EQ(Application->HelpFile(), "Brackdoc.HLP");
    EXPECT_EQ(g_events, (std::vector<std::string>{
                            "created frmMain", "created module",
                            "create frmRecorder1 under splash busy",
                            "create frmRecorder2 under splash busy"}));
    EXPECT_TRUE(frmModule->calls.empty()) << "activation waits for the first show";

    QTimer::singleShot(0, [] { frmMain->mnuFileExit->Click(); });
    Application->Run();
    EXPECT_EQ(frmMain->Caption(), "Testbed") << "the loop's first show activated the module";
    EXPECT_TRUE(TDialogHook::Shown().empty());

    g_events.clear();
    TDialogHook::Remove();
    application.reset();
    EXPECT_EQ(g_events, (std::vector<std::string>{"destroy frmRecorder2", "freed frmRecorder2",
                                                  "destroy frmRecorder1", "freed frmRecorder1",
                                                  "destroy module", "destroy frmMain"}));
}

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
