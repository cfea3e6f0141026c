// Start-up over its own application object: the splash for at least a second under the busy
// cursor while the windows are made in their order, the title and help file, the loop ended by
// Exit, and the windows destroyed in the reverse order when the application goes.
#include "gatehouse/start_up.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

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

// A wall clock that is set back while start-up waits, as a time service or the user may set it:
// while it is set back it runs backwards, so every reading lies before the one taken when the
// wait began. After kSetBackFor seconds of real time it is right again.
constexpr double kSetBackFor = 8.0;
std::atomic<bool> g_wall_set_back{false};
timespec g_wall_at_set_back{};
timespec g_steady_at_set_back{};

double Difference(const timespec& a, const timespec& b) {
    return static_cast<double>(a.tv_sec - b.tv_sec) + (a.tv_nsec - b.tv_nsec) / 1e9;
}

void SetWallClockBack() {
    syscall(SYS_clock_gettime, CLOCK_REALTIME, &g_wall_at_set_back);
    syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &g_steady_at_set_back);
    g_wall_set_back = true;
}

}  // namespace

// Every reading of the clocks in this process comes here: the monotonic clock as the system keeps
// it, the wall clock as set back above.
extern "C" int clock_gettime(clockid_t clock, struct timespec* tp) noexcept {
    if (syscall(SYS_clock_gettime, clock, tp) != 0) return -1;
    if (clock != CLOCK_REALTIME || !g_wall_set_back) return 0;
    timespec steady{};
    syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &steady);
    const double elapsed = Difference(steady, g_steady_at_set_back);
    if (elapsed >= kSetBackFor) return 0;
    const double wall =
        static_cast<double>(g_wall_at_set_back.tv_sec) + g_wall_at_set_back.tv_nsec / 1e9 - elapsed;
    tp->tv_sec = static_cast<time_t>(wall);
    tp->tv_nsec = static_cast<long>((wall - static_cast<double>(tp->tv_sec)) * 1e9);
    return 0;
}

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

// The splash's second is real time: a wall clock set back meanwhile neither freezes start-up nor
// cuts the splash short.
TEST(StartUp, TheSplashStaysOneSecondWhateverTheWallClockDoes) {
    TempMachine machine;
    int argc = 1;
    char name[] = "gatehouse";
    char* argv[] = {name, nullptr};
    auto application = std::make_unique<TApplication>(argc, argv);
    TDialogHook::Install();
    // The wall clock really is what the program reads.
    SetWallClockBack();
    const auto wall_before = std::chrono::system_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_LT(std::chrono::system_clock::now(), wall_before);

    const auto started = std::chrono::steady_clock::now();
    double splash_seconds = 0;
    bool under_splash = false;
    StartUp({{"frmFirst", [&] {
                  splash_seconds = Seconds(started);
                  under_splash = frmSplash && frmSplash->isVisible();
              }}});
    g_wall_set_back = false;
    EXPECT_GT(splash_seconds, 1.0);
    EXPECT_LT(splash_seconds, kSetBackFor / 2) << "start-up waited for the wall clock";
    EXPECT_TRUE(under_splash);
    EXPECT_EQ(frmSplash, nullptr);
    EXPECT_TRUE(TDialogHook::Shown().empty());
    TDialogHook::Remove();
    application.reset();
}

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
