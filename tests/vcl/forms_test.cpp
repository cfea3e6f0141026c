/*
 * Exercises forms, buttons and message boxes through real Qt events, while the dialog hook answers
 * each box and logs it. Handlers that throw, modal loops, default and cancel keys, client sizes
 * and calls from another thread are each driven from outside and judged by counters, return values
 * or the log. Modal calls block, so whatever is to end them must be scheduled before they start.
 */
#include "vcl/forms.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "gui_test_support.h"
#include "vcl/dialogs.h"
#include "vcl/std_ctrls.h"

namespace {

class FormsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TDialogHook::ClearShown();
        // Application is shared by the tests, and its title is the caption expected on the error
        // boxes below.
        Application->SetTitle("Harrow");
    }
};

struct ThrowingForm final : TForm {
    // Runs while CreateForm is building the form, so the exception arises before the caller has
    // seen its pointer.
    void FormCreate() override { throw std::runtime_error("Class not registered"); }
};

}  // namespace

TEST_F(FormsTest, ExceptionLeavingAHandlerIsShownCaptionedWithTheTitleAndTheLoopGoesOn) {
    TForm form;
    auto* button = new TButton(form.Client());
    int clicks = 0;
    button->OnClick = [&] {
        ++clicks;
        throw std::runtime_error("Access is denied");
    };
    form.show();
    QTest::mouseClick(button, Qt::LeftButton);
    // The second click shows that the first exception was caught on the way out of the handler and
    // did not stop later events.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    auto shown = TDialogHook::Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "Harrow");
    // The box adds a full stop to the exception's text, which was thrown without one.
    EXPECT_EQ(shown[0].text, "Access is denied.");
    EXPECT_EQ(shown[0].type, mtError);
}

TEST_F(FormsTest, CreationHandlerFailureIsShownAndTheFormStillExists) {
    ThrowingForm* form = nullptr;
    Application->CreateForm(form);
    // The pointer is set although FormCreate threw, so callers can go on using the form.
    ASSERT_NE(form, nullptr);
    auto shown = TDialogHook::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Harrow");
    EXPECT_EQ(shown[0].text, "Class not registered.");
}

TEST_F(FormsTest, MessageBoxesTakeQueuedAnswersOrTheirDefaultButton) {
    struct Case {
        TMsgDlgButtons buttons;
        // mrNone means that no answer is queued, so the box has to fall back on its default
        // button.
        int queued;
        int expected;
    } cases[] = {
        {{mbYes, mbNo}, mrNone, mrYes},
        {{mbYes, mbNo}, mrNo, mrNo},
        {{mbOK}, mrNone, mrOk},
        {{mbOK, mbCancel}, mrCancel, mrCancel},
    };
    for (const Case& c : cases) {
        if (c.queued != mrNone) TDialogHook::PushAnswer(c.queued);
        EXPECT_EQ(MessageDlg("Continue with next file ?", mtError, c.buttons, 0), c.expected);
    }
    // With nothing queued, MB_DEFBUTTON2 moves the default from Yes to No, hence IDNO. This is the
    // fifth box, logged at index 4 after the four cases.
    EXPECT_EQ(ShowMessageBox(nullptr, "Overwrite?", "Harrow", MB_YESNO | MB_DEFBUTTON2), IDNO);
    auto shown = TDialogHook::Shown();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0].text, "Continue with next file ?");
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[4].caption, "Harrow");
}

TEST_F(FormsTest, ShowModalEndsWithTheModalResultOfItsButtonOrCancelFromTheCloseBox) {
    TForm form;
    auto* ok = new TButton(form.Client());
    ok->SetModalResult(mrOk);
    // ShowModal does not return until the form closes, so the click is left to a zero timer that
    // fires inside the modal loop.
    QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_FALSE(form.isVisible());

    bool may_close = false;
    int asked = 0;
    // The handler's reference argument decides whether the close goes ahead. It runs once for each
    // close, so one refusal and one consent make two calls.
    form.OnCloseQuery = [&](bool& can_close) {
        ++asked;
        can_close = may_close;
    };
    QTimer::singleShot(0, &form, [&] {
        form.close();  // refused: the window stays
        EXPECT_TRUE(form.isVisible());
        may_close = true;
        form.close();
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(asked, 2);
}

TEST_F(FormsTest, EnterPressesTheDefaultButtonAndEscOnlyACancelButton) {
    TForm form;
    auto* def = new TButton(form.Client());
    auto* other = new TButton(form.Client());
    int def_clicks = 0, other_clicks = 0;
    def->OnClick = [&] { ++def_clicks; };
    other->OnClick = [&] { ++other_clicks; };
    def->SetDefault(true);
    form.show();
    QTest::keyClick(&form, Qt::Key_Return);
    // No button has the cancel role yet, so Escape must press neither, not even the default one.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(def_clicks, 1);
    EXPECT_EQ(other_clicks, 0);
    other->SetCancel(true);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(other_clicks, 1);
}

TEST_F(FormsTest, ClientHeightExcludesNothingOnAPlainFormAndHoldsWhenFixed) {
    TForm form;
    form.SetBorderStyle(bsSingle);
    form.SetClientWidth(305);
    form.SetClientHeight(125);
    form.show();
    Settle();
    EXPECT_EQ(form.Client()->height(), 125);
    EXPECT_EQ(form.ClientHeight(), 125);
    // A fixed border must not stop the program itself from resizing: 125 grows to 221 while the
    // form is on screen.
    form.SetClientHeight(221);
    Settle();
    EXPECT_EQ(form.Client()->height(), 221);
}

TEST_F(FormsTest, MessageBoxAFromAWorkerIsShownOnTheMainThreadAndBlocksTheWorker) {
    TDialogHook::PushAnswer(IDNO);
    // Zero stands for no answer yet, which works because IDNO is not zero.
    std::atomic<int> answer{0};
    // The box is shown on the main thread, so that thread must keep processing events until the
    // answer arrives. Joining the worker straight away would leave both threads waiting for each
    // other.
    std::thread worker([&] {
        answer = MessageBoxA(nullptr, "GetAclInformation Failed, GetLastError= 5", "ACL Error",
                             MB_YESNO);
    });
    while (answer == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(answer, IDNO);
    auto shown = TDialogHook::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "ACL Error");
    EXPECT_EQ(shown[0].text, "GetAclInformation Failed, GetLastError= 5");
}
