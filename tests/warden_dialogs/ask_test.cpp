// The question dialog driven headless: its prompt, its file name and the text it hands back.
#include "warden/ask.h"

#include <gtest/gtest.h>

#include <QTest>

#include "dialogs_fixture.h"
#include "vcl/forms.h"

namespace dialogtest {
namespace {

// ---- question dialog ---------------------------------------------------------------------------

TEST_F(Dialogs, AskShowsPromptAndFileNameAndHandsBackTheText) {
    struct Case {
        std::string file;
        std::string label;
    };
    // The path is cut to its last part and a colon is added: "S:\libs\web.slb" gives "web.slb:".
    // Without a file the prompt stays as it is.
    const Case cases[] = {
        {"S:\\libs\\web.slb", "Enter description for library web.slb:"},
        {"", "Enter description for library "},
    };
    for (const Case& c : cases) {
        // Registered before Execute, because Execute does not return until the dialog is closed;
        // these steps run while it is open.
        Then([&] {
            EXPECT_EQ(frmAsk->lblQuestion->Caption(), c.label);
            EXPECT_EQ(frmAsk->edtQuestion->Text(), "old");
            EXPECT_EQ(frmAsk->focusWidget(), frmAsk->edtQuestion);
            frmAsk->edtQuestion->clear();
            SaveScreenshot(frmAsk, "ask");
            QTest::keyClick(frmAsk->edtQuestion, Qt::Key_Return);  // an empty answer is one
        });
        EXPECT_TRUE(frmAsk->Execute("Setting User Details", "Enter description for library ",
                                    c.file, "old"));
        EXPECT_EQ(frmAsk->Caption(), "Setting User Details");
        EXPECT_EQ(frmAsk->edtQuestion->Text(), "");
    }
    // Escape makes Execute return false, yet the edit still holds "typed". A caller must therefore
    // go by the result and not by the text.
    Then([] {
        QTest::keyClicks(frmAsk->edtQuestion, "typed");
        QTest::keyClick(frmAsk->edtQuestion, Qt::Key_Escape);
    });
    EXPECT_FALSE(
        frmAsk->Execute("Setting User Details", "Enter comment for snapshot ", "a.snp", ""));
    EXPECT_EQ(frmAsk->edtQuestion->Text(), "typed");
    // Closing the window counts as cancelling.
    Then([] { frmAsk->Close(); });
    EXPECT_FALSE(frmAsk->Execute("c", "p", "", ""));
}

}  // namespace
}  // namespace dialogtest
