#include "gatehouse/start_up.h"

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <memory>

#include "gatehouse/main_form.h"
#include "shell/form_utils.h"
#include "shell/splash.h"
#include "vcl/forms.h"
#include "win/com.h"
#include "win/msgbox.h"

namespace {

// The date-time clock: days, with the time of day as the fraction.
double Now() {
    using namespace std::chrono;
    return duration<double, std::ratio<86400>>(system_clock::now().time_since_epoch()).count();
}

struct SplashGone {
    ~SplashGone() {
        if (frmSplash) {
            frmSplash->hide();
            delete frmSplash;  // clears frmSplash
        }
        SetBusyCursor(false);
    }
};

// A box nobody could see would wait for ever: without a screen the text goes to standard error.
bool WindowsCanBeSeen() {
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

// How often StartUp initialised COM on this thread, so that the program undoes exactly that.
int g_com_initialised = 0;

// Runs fn from the loop once the main window's first show has activated its module.
void WhenStarted(const std::function<void()>& fn) {
    QTimer::singleShot(10, Application->Qt(), [fn] {
        if (frmMain && !frmMain->Started()) return WhenStarted(fn);
        fn();
    });
}

void UninitialiseCom() {
    for (; g_com_initialised > 0; --g_com_initialised) CoUninitialize();
}

}  // namespace

void StartUp(const std::vector<TFormStep>& forms) {
    SetBusyCursor(true);
    SplashGone splash_gone;
    frmSplash = new TfrmSplash();
    frmSplash->FormView(false, "Version 1.0.1");
    frmSplash->show();
    // A window system maps a new window only once asked through its events; input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    frmSplash->repaint();
    // The splash stays at least one second; no message is served meanwhile, so it stays as
    // painted.
    const double start = Now();
    while (Now() - start <= 1.0 / 86400) {
    }
    // Initialising the application is initialising COM for this thread, where the windows create
    // the access-list control. (The application object itself exists before the splash: Qt needs
    // it to paint at all.)
    if (SUCCEEDED(CoInitialize(nullptr))) ++g_com_initialised;
    Application->SetTitle("Harrow");
    Application->SetHelpFile("Brackdoc.HLP");
    for (const TFormStep& step : forms) step.create();
}

int RunGatehouse(int& argc, char** argv, const std::vector<TFormStep>& forms,
                 const std::function<void()>& after_start) {
    std::string failure;
    std::string title;
    bool shown = false;
    {
        TApplication application(argc, argv);
        try {
            StartUp(forms);
            if (after_start) WhenStarted(after_start);
            application.Run();
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "Unknown exception";
        }
        title = application.Title();
        if (!failure.empty() && WindowsCanBeSeen()) {
            MessageBoxA(nullptr, failure.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
            shown = true;
        }
    }
    // The windows, and the control with them, are gone: COM can go too.
    UninitialiseCom();
    if (failure.empty()) return 0;
    // The application object is gone, and with it its windowed box: this one is the console's.
    if (!shown) MessageBoxA(nullptr, failure.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
    return 1;
}
