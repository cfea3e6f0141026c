// Ask: the question dialog, a small modal form asking for one line of text (a library's
// description, a snapshot's comment).
//
// TfrmAsk is created once and reused; it keeps no state beyond its controls. Execute shows it
// modally and tells whether it was closed with OK; the answer is the text of edtQuestion, which
// the caller reads afterwards (also after Cancel it holds what the user typed).
#pragma once

#include <string>

#include "vcl/forms.h"
#include "vcl/std_ctrls.h"

class TfrmAsk final : public TForm {
  public:
    TfrmAsk();

    TLabel* lblQuestion;
    TEdit* edtQuestion;
    TButton* OKBtn;
    TButton* CancelBtn;

    // False when closed with the cancel result (Cancel, Esc or the close box), true otherwise.
    bool Execute(const std::string& Caption, const std::string& Prompt, const std::string& FileName,
                 const std::string& Default);

    // The label: Prompt + the file name part of FileName + ":", or Prompt alone when FileName
    // is empty.
    static std::string QuestionText(const std::string& Prompt, const std::string& FileName);
};

extern TfrmAsk* frmAsk;
