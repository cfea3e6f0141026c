// Start-up of Gatehouse: the splash screen for at least one second under the busy cursor, the
// application's title and help file, the program's windows created in a fixed order, the splash
// removed; then the message loop, and the process's last-chance handler for what escapes.
//
// The program passes its windows as a list of creation steps, in the order they must be made
// (the shell main window first: the first form made becomes the main window). A step makes its
// window through Application->CreateForm, so the application owns it until it is destroyed, with
// the others in the reverse order, when the application goes. An exception that leaves a
// window's construction (its stored layout: a control that is not registered) leaves StartUp and
// ends the program; one that leaves a window's creation handler is shown by the application and
// start-up goes on.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct TFormStep {
    std::string name;              // the window's global, for the record ("frmMain")
    std::function<void()> create;  // makes the window with Application->CreateForm
};

// Steps 1 to 10 of start-up over the existing application object; returns with the busy cursor
// off and no splash, ready for the message loop. Whatever a step throws leaves with the splash
// freed and the busy cursor off.
void StartUp(const std::vector<TFormStep>& forms);

// The whole program: the application object, StartUp, the loop. Returns the exit code: 0 after
// the loop ends, 1 when start-up failed, after one message box saying why (a modal box when a
// window can be seen, otherwise the text on standard error). after_start, when set, runs once
// from the loop after the main window's first show has activated its module.
int RunGatehouse(int& argc, char** argv, const std::vector<TFormStep>& forms,
                 const std::function<void()>& after_start);
