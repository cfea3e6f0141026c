// Message boxes: the console answer, the recorder tests use, and sinks installed in turn.
#include <gtest/gtest.h>

#include <thread>

#include "win/msgbox.h"

namespace {

// Raises message boxes with no sink, with a recorder and with a plain callback installed, and
// checks both the returned button and where the text goes. The sink is shared state that outlives
// a single call, so a test that installs one has to remove it again or the next test will not see
// the console behaviour.
TEST(MessageBox, DefaultAnswerIsTheDefaultButton) {
    struct Case {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONEXCLAMATION, IDOK},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONERROR, IDNO},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first
    };
    for (const Case& c : cases) EXPECT_EQ(MessageBoxDefaultAnswer(c.type), c.answer) << c.type;
}

TEST(MessageBox, WithoutASinkTheTextGoesToStandardError) {
    testing::internal::CaptureStderr();
    int answer = MessageBoxA(nullptr, "GetAclInformation Failed, GetLastError= 87", "ACL Error",
                             MB_OK | MB_ICONEXCLAMATION);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(err, "ACL Error: GetAclInformation Failed, GetLastError= 87\n");

    testing::internal::CaptureStderr();
    // A null caption is printed as "Error", and the answer still follows the default button, here
    // the second of Yes and No.
    EXPECT_EQ(MessageBoxA(nullptr, "Continue with next file ?", nullptr, MB_YESNO | MB_DEFBUTTON2),
              IDNO);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Continue with next file ?\n");
}

TEST(MessageBox, TheRecorderKeepsEveryBoxAndAnswersFromItsScript) {
    // Capture starts before the recorder exists, so the final comparison also proves that recorded
    // boxes print nothing.
    testing::internal::CaptureStderr();
    {
        MessageBoxRecorder recorder;
        recorder.queue_answer(IDNO);
        HWND owner = reinterpret_cast<HWND>(0x1234);
        EXPECT_EQ(MessageBoxA(owner, "first", "one", MB_YESNO), IDNO);
        int from_worker = 0;
        // The recorder must catch boxes from threads other than its own. The join completes the
        // write to from_worker before it is read.
        std::thread([&] { from_worker = MessageBoxA(nullptr, "second", "two", MB_OKCANCEL); })
            .join();
        EXPECT_EQ(from_worker, IDOK);  // script used up: the default button
        auto boxes = recorder.requests();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].owner, owner);
        EXPECT_EQ(boxes[0].text, "first");
        EXPECT_EQ(boxes[0].caption, "one");
        EXPECT_EQ(boxes[0].type, MB_YESNO);
        EXPECT_EQ(boxes[1].text, "second");
    }
    // Gone with the recorder: back to the console.
    EXPECT_EQ(MessageBoxA(nullptr, "after", "three", MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "three: after\n");
}

TEST(MessageBox, AnInstalledSinkAnswersAndIsReplacedInTurn) {
    int calls = 0;
    MessageBoxSink previous = SetMessageBoxSink([&](const MessageBoxRequest& r) {
        ++calls;
        return r.type == MB_YESNO ? IDYES : IDCANCEL;
    });
    // Empty because no sink was installed; one left behind by another test would fail here.
    EXPECT_FALSE(previous);
    EXPECT_EQ(MessageBoxA(nullptr, "q", "c", MB_YESNO), IDYES);
    // Null uninstalls the lambda and hands it back. It captures calls by reference, so it must not
    // stay installed after this test returns.
    MessageBoxSink mine = SetMessageBoxSink(nullptr);
    EXPECT_TRUE(mine);
    EXPECT_EQ(calls, 1);
}

}  // namespace
