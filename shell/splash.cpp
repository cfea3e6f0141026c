/*
 * Builds one form that serves both as a borderless loading notice and as an about box with user,
 * system and hardware details. The constructor creates the panels and controls once but sets only
 * the client width; FormView then hides and shows panels and sets the height, so the form gets its
 * final shape from that call. FormView can run again to switch modes, because it toggles the
 * panels and does not rebuild them. The picture and the icon are painted in code, the icon being a
 * scaled cut of the picture.
 */
#include "shell/splash.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstring>

#include "vcl/controls.h"
#include "vcl/dialogs.h"
#include "vcl/ext_ctrls.h"
#include "vcl/std_ctrls.h"
#include "win/sysinfo.h"

TfrmSplash* frmSplash = nullptr;

namespace {
// The stored height of the button panel, which fills what the panels above it leave.
constexpr int kButtonPanelHeight = 34;
}  // namespace

namespace {

TPanel* MakePanel(QWidget* parent, const char* name, int height, TAlign align) {
    auto* panel = new TPanel(parent);
    panel->setObjectName(name);
    panel->SetBevelInner(bvLowered);
    panel->resize(308, height);
    SetAlign(panel, align);
    return panel;
}

TLabel* MakeLabel(QWidget* parent, const char* name, const std::string& text, int left, int top) {
    auto* label = new TLabel(parent);
    label->setObjectName(name);
    label->SetCaption(text);
    label->move(left, top);
    return label;
}

// A pixel size, unlike a point size, does not grow with the screen's resolution, so text keeps its
// proportion to the fixed coordinates used here.
QFont PixelFont(const char* family, int pixels, bool bold) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace

// Later shapes cover earlier ones, so the drawing order matters: sky, towers and wall, arch,
// ground, then the title. QPixmap needs a running QGuiApplication, so this cannot be called from a
// static initialiser.
QPixmap ProgramPicture() {
    QPixmap picture(300, 191);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 191);
    sky.setColorAt(0, QColor(0x10, 0x24, 0x5a));
    sky.setColorAt(1, QColor(0x3a, 0x6e, 0xa8));
    p.fillRect(picture.rect(), sky);
    // A gatehouse: two towers and an arch, the program's sign.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd8, 0xcf, 0xb8));
    p.drawRect(96, 62, 30, 100);
    p.drawRect(174, 62, 30, 100);
    p.drawRect(120, 88, 60, 74);
    // The battlements stand at x = 96, 106 and 116, each 6 wide with gaps of 4; the last ends at
    // 122, inside the tower's right edge at 126.
    for (int x = 96; x < 126; x += 10) p.drawRect(x, 54, 6, 8);
    for (int x = 174; x < 204; x += 10) p.drawRect(x, 54, 6, 8);
    QPainterPath arch;
    arch.moveTo(134, 162);
    arch.lineTo(134, 120);
    // The circle's box runs from (134, 104) to (166, 136), so its centre is (150, 120). Starting
    // at 180 degrees, the arc begins where the left side ended, and the negative sweep goes
    // clockwise over the top to (166, 120).
    arch.arcTo(134, 104, 32, 32, 180, -180);
    arch.lineTo(166, 162);
    arch.closeSubpath();
    p.setBrush(QColor(0x10, 0x24, 0x5a));
    p.drawPath(arch);
    p.setBrush(QColor(0x6b, 0x8e, 0x4e));
    // The strip starts at the foot of the towers, and 162 + 29 = 191 reaches the bottom of the
    // picture.
    p.drawRect(0, 162, 300, 29);
    p.setPen(QColor(0xff, 0xff, 0xff));
    p.setFont(PixelFont("Times New Roman", 26, true));
    p.drawText(QRect(0, 8, 300, 40), Qt::AlignCenter, "Harrow");
    return picture;
}

QIcon ProgramIcon() {
    // The cut spans x 86 to 214 and y 46 to 174, which frames both towers with a margin of 10 at
    // each side. It is square and shrinks exactly 4 to 1, so ignoring the aspect ratio distorts
    // nothing.
    return QIcon(ProgramPicture().copy(86, 46, 128, 128).scaled(32, 32, Qt::IgnoreAspectRatio,
                                                               Qt::SmoothTransformation));
}

TfrmSplash::TfrmSplash(QWidget* owner) : TForm(owner) {
    setObjectName("frmSplash");
    SetCaption("About Harrow");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(308);
    SetIcon(ProgramIcon());
    QWidget* client = Client();

    pnlInfo = MakePanel(client, "pnlInfo", 241, alTop);
    imgProgram = new TImage(pnlInfo);
    imgProgram->setObjectName("imgProgram");
    imgProgram->setGeometry(4, 4, 300, 191);
    imgProgram->SetPicture(ProgramPicture());
    // The caption and the left position 0 hold only until FormView sets the real version text and
    // centres it.
    lblAppInfo = MakeLabel(pnlInfo, "lblAppInfo", "Version 1.0", 0, 205);
    lblAppInfo->setAlignment(Qt::AlignCenter);
    lblAppInfo->setFont(PixelFont("Times New Roman", 15, true));
    lblAppInfo->adjustSize();

    pnlMesg = MakePanel(client, "pnlMesg", 40, alTop);
    pnlMesg->SetCaption(" Harrow is Loading. Please Wait...");
    pnlMesg->setFont(PixelFont("MS Sans Serif", 13, true));

    pnlSysInfo = MakePanel(client, "pnlSysInfo", 124, alTop);
    lblNameDesc = MakeLabel(pnlSysInfo, "lblNameDesc", "Current User:", 12, 12);
    lblNameInfo = MakeLabel(pnlSysInfo, "lblNameInfo", "", 136, 12);
    lblOperSysDesc = MakeLabel(pnlSysInfo, "lblOperSysDesc", "Operating System:", 12, 44);
    lblOperSysInfo = MakeLabel(pnlSysInfo, "lblOperSysInfo", "", 136, 44);
    lblHardwareDesc = MakeLabel(pnlSysInfo, "lblHardwareDesc", "Hardware Details:", 12, 76);
    lblHardwareInfo = MakeLabel(pnlSysInfo, "lblHardwareInfo", "", 136, 76);
    bvlLine = new TBevel(pnlSysInfo);
    bvlLine->setObjectName("bvlLine");
    bvlLine->SetShape(bsTopLine);
    bvlLine->setGeometry(8, 106, 292, 2);

    pnlButt = MakePanel(client, "pnlButt", kButtonPanelHeight, alClient);
    pnlButt->SetBevelInner(bvNone);
    pnlButt->SetBevelOuter(bvNone);
    btnOk = new TButton(pnlButt);
    btnOk->setObjectName("btnOk");
    btnOk->SetCaption("Ok");
    btnOk->SetDefault(true);
    btnOk->SetModalResult(mrOk);
    btnOk->setGeometry(116, 4, 75, 25);
    SetDefaultButton(btnOk);

    conSysInfo = std::make_unique<TSysInfo>(this);
}

TfrmSplash::~TfrmSplash() {
    // The comparison keeps the global pointer intact when a form other than the one it names is
    // destroyed.
    if (frmSplash == this) frmSplash = nullptr;
}

void TfrmSplash::FormView(bool AsAbout, const std::string& VersionText) {
    lblAppInfo->SetCaption(VersionText);
    lblAppInfo->adjustSize();
    // Integer division truncates toward zero, so a text wider than the panel starts left of it.
    lblAppInfo->move((pnlInfo->width() - lblAppInfo->width()) / 2, lblAppInfo->y());
    if (!AsAbout) {
        // With a panel 308 wide and a picture 300 wide this gives 4 + 3 = 7, against the 4 set by
        // the constructor.
        imgProgram->move((pnlInfo->width() - imgProgram->width()) / 2 + 3, imgProgram->y());
        SetBorderStyle(bsNone);
        pnlSysInfo->hide();
        pnlButt->hide();
        pnlMesg->show();
        // At the heights given in the constructor this is 241 + 40 = 281. The early return also
        // means that the loading notice never queries the user or the system.
        SetClientHeight(pnlInfo->height() + pnlMesg->height());
        return;
    }
    SetBorderStyle(bsSingle);
    pnlSysInfo->show();
    pnlButt->show();
    pnlMesg->hide();
    // The button panel counts with its constant because its current height follows from the form's
    // own height. The sum is 241 + 124 + 34 = 399.
    SetClientHeight(pnlInfo->height() + pnlSysInfo->height() + kButtonPanelHeight);

    // The size passed counts the terminating zero, so a name of 20 characters does not fit.
    char user[21];
    // The buffer is one byte longer than the size passed below, so its last byte stays zero and
    // the text is terminated in any case.
    std::memset(user, 0, sizeof user);
    DWORD size = 20;
    if (!GetUserNameA(user, &size)) {
        ShowMessage("Get User failed");
        user[0] = '\0';  // whatever the failed call left is no name
    }
    lblNameInfo->SetCaption(std::string(user, strnlen(user, sizeof user)));
    lblNameInfo->adjustSize();
    lblOperSysInfo->SetCaption(conSysInfo->OperatingSystem() + " - " + conSysInfo->WinVersion() +
                               "0." + conSysInfo->Build());
    lblOperSysInfo->adjustSize();
    lblHardwareInfo->SetCaption(conSysInfo->CPU() + " with " + conSysInfo->TotalMemory());
    lblHardwareInfo->adjustSize();
}
