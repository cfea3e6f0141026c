/*
 * Asks for one line of text in a modal dialog. The constructor lays out the form once; Execute
 * then replaces the caption, prompt and text on each call before showing it, so one form can serve
 * many questions. The typed text stays in edtQuestion after Execute returns.
 */
#include "warden/ask.h"

#include "rtl/sysutils.h"

TfrmAsk* frmAsk = nullptr;

TfrmAsk::TfrmAsk() {
    setObjectName("frmAsk");
    SetCaption("A Question");
    SetPosition(poScreenCenter);
    QWidget* client = Client();

    lblQuestion = new TLabel(client);
    lblQuestion->setObjectName("lblQuestion");
    lblQuestion->SetCaption("Enter:");
    lblQuestion->move(8, 8);
    edtQuestion = new TEdit(client);
    edtQuestion->setObjectName("edtQuestion");
    edtQuestion->setGeometry(8, 28, 321, 21);
    OKBtn = new TButton(client);
    OKBtn->setObjectName("OKBtn");
    OKBtn->SetCaption("OK");
    OKBtn->setGeometry(173, 60, 75, 25);
    OKBtn->SetDefault(true);
    OKBtn->SetModalResult(mrOk);
    CancelBtn = new TButton(client);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->SetCaption("Cancel");
    CancelBtn->setGeometry(254, 60, 75, 25);
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);
    setTabOrder(edtQuestion, OKBtn);
    setTabOrder(OKBtn, CancelBtn);

    SetBorderStyle(bsDialog);
    SetClientWidth(337);
    SetClientHeight(93);
}

std::string TfrmAsk::QuestionText(const std::string& Prompt, const std::string& FileName) {
    // Prompt "Copy " with C:\a\b.txt gives "Copy b.txt:"; without a file name the prompt stands
    // alone and gets no colon.
    if (FileName.empty()) return Prompt;
    return Prompt + ExtractFileName(FileName) + ":";
}

bool TfrmAsk::Execute(const std::string& Caption, const std::string& Prompt,
                      const std::string& FileName, const std::string& Default) {
    SetCaption(Caption);
    lblQuestion->SetCaption(QuestionText(Prompt, FileName));
    // The label was placed without a size, so it must be fitted again to each new prompt.
    lblQuestion->adjustSize();
    edtQuestion->SetText(Default);
    edtQuestion->setFocus();
    return ShowModal() != mrCancel;
}
