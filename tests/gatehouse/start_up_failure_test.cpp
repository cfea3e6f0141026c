// What start-up does when a window fails: a stored layout that cannot be loaded ends start-up
// with the splash gone and the cursor back; a failing creation handler is shown in a box
// captioned with the application's title and start-up goes on.
#include <gtest/gtest.h>

#include <stdexcept>

#include "gatehouse/start_up.h"
#include "shell/splash.h"
#include "support/temp_machine.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"

namespace {

// Filled by the creation handlers in the order they run; both tests share it, so each clears it
// before start-up.
std::vector<std::string> g_made;

class TfrmNoLayout final : public TForm {
  public:
    // Throwing from the constructor means no window object ever exists, unlike a failing
    // FormCreate, which runs on a window already built.
    TfrmNoLayout() { throw std::runtime_error("Class not registered"); }
};

class TfrmFirst final : public TForm {};

class TfrmBadHandler final : public TForm {
  protected:
    void FormCreate() override {
        // Recorded before the throw, so the list proves the handler was entered although it never
        // finishes.
        g_made.push_back("handler");
        throw std::runtime_error("Drive list failed");
    }
};

class TfrmPlain final : public TForm {
  protected:
    void FormCreate() override { g_made.push_back("plain"); }
};

TfrmFirst* frmFirst = nullptr;
TfrmNoLayout* frmNoLayout = nullptr;
TfrmBadHandler* frmBadHandler = nullptr;
TfrmPlain* frmPlain = nullptr;

}  // namespace

TEST(StartUpFailure, AWindowThatCannotBeMadeEndsStartUpWithTheSplashGone) {
    TempMachine machine;
    TDialogHook::ClearShown();
    g_made.clear();
    // The failing step sits in the middle: frmFirst shows that earlier steps ran, and frmPlain
    // would leave "plain" in g_made if start-up went on.
    std::vector<TFormStep> forms = {
        {"frmFirst", [] { Application->CreateForm(frmFirst); }},
        {"frmNoLayout", [] { Application->CreateForm(frmNoLayout); }},
        {"frmPlain", [] { Application->CreateForm(frmPlain); }},
    };
    EXPECT_THROW(StartUp(forms), std::runtime_error);
    // Fatal on failure, because the next check dereferences the pointer.
    ASSERT_NE(frmFirst, nullptr);
    EXPECT_FALSE(frmFirst->isVisible()) << "the main window is never shown";
    EXPECT_EQ(frmSplash, nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_TRUE(g_made.empty()) << "nothing after the failed window is made";
}

TEST(StartUpFailure, AFailingCreationHandlerIsShownAndStartUpGoesOn) {
    TempMachine machine;
    TDialogHook::ClearShown();
    g_made.clear();
    std::vector<TFormStep> forms = {
        {"frmBadHandler", [] { Application->CreateForm(frmBadHandler); }},
        {"frmPlain", [] { Application->CreateForm(frmPlain); }},
    };
    StartUp(forms);
    // "plain" after "handler" shows that the step following the failure still ran.
    EXPECT_EQ(g_made, (std::vector<std::string>{"handler", "plain"}));
    // The window outlives its handler's exception and its global stays set.
    EXPECT_NE(frmBadHandler, nullptr);
    const auto shown = TDialogHook::Shown();
    // Exactly one box is expected; stopping here otherwise keeps shown[0] below from reading an
    // empty list.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Harrow");
    EXPECT_NE(shown[0].text.find("Drive list failed"), std::string::npos) << shown[0].text;
    EXPECT_EQ(frmSplash, nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);
}
