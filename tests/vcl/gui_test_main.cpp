// Runs GUI tests with the windowed program's application object, headless, with message boxes
// answered by the dialog hook instead of waiting for a person.
#include <gtest/gtest.h>

#include <cstdlib>

#include "vcl/dialogs.h"
#include "vcl/forms.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    TApplication application(argc, argv);
    TDialogHook::Install();
    return RUN_ALL_TESTS();
}
