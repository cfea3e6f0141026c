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
    // painted. The second is measured on the monotonic clock: the wall clock may be set back or
    // forward meanwhile (by the user or a time service), which would freeze start-up or cut the
    // splash short.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start <= std::chrono::seconds(1)) {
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
            // after_start waits for the main window's first show to have activated its module.
            // The timer lives here, not as a self-deleting shot: the loop may end before a
            // deferred deletion would run.
            QTimer started;
            started.setInterval(10);
            QObject::connect(&started, &QTimer::timeout, [&started, &after_start] {
                if (frmMain && !frmMain->Started()) return;
                started.stop();
                after_start();
            });
            if (after_start) started.start();
            application.Run();
            started.stop();
            // What the last turn of the loop left pending (zero timers, deferred deletions)
            // runs before the windows go, so that nothing is left behind undone at exit.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
