// Gatehouse, the windowed program: the shell main window hosting the permission manager.
//
// Its windows and their order: program_forms.h.
//
// For scripted runs: with GATEHOUSE_EXIT_AFTER_START set in the environment, the program picks
// "E&xit" as soon as its main window is up, and ends as a user's Exit would.
#include <cstdlib>
#include <functional>

#include "gatehouse/main_form.h"
#include "gatehouse/program_forms.h"
#include "gatehouse/start_up.h"
#include "vcl/menus.h"

int main(int argc, char** argv) {
    std::function<void()> after_start;
    if (std::getenv("GATEHOUSE_EXIT_AFTER_START"))
        after_start = [] { frmMain->mnuFileExit->Click(); };
    return RunGatehouse(argc, argv, GatehouseForms(), after_start);
}
