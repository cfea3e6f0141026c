// The module's resources: its strings, the toolbox and design-time bitmap, the property page's
// dialog and the version, in English (United Kingdom).
#include <string>
#include <vector>

#include "acl_ids.h"
#include "mfc/mfc.h"

namespace {

constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD DS_SETFONT = 0x00000040;
constexpr DWORD SS_LEFT = 0x00000000;
constexpr WORD kLanguageUk = 2057;

// 32 x 32 in 16 colours: on light grey, a black box in the lower half with the letters "ACL" in
// white, above it a red and a green square overlapping, and a thin black diagonal rising from the
// box's top-left corner across them.
std::vector<std::string> AclBitmapRows() {
    std::vector<std::string> rows(32, std::string(32, '.'));
    auto fill = [&](int left, int top, int right, int bottom, char c) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) rows[y][x] = c;
    };
    fill(5, 2, 15, 12, 'R');
    fill(11, 6, 21, 16, 'G');
    fill(2, 18, 30, 30, '#');

    // A 3 x 5 face for the three letters, drawn at twice its size.
    static const char* const kGlyphs[3][5] = {
        {".#.", "#.#", "###", "#.#", "#.#"},  // A
        {".##", "#..", "#..", "#..", ".##"},  // C
        {"#..", "#..", "#..", "#..", "###"},  // L
    };
    for (int letter = 0; letter < 3; ++letter) {
        const int left = 5 + letter * 8;
        for (int gy = 0; gy < 5; ++gy)
            for (int gx = 0; gx < 3; ++gx)
                if (kGlyphs[letter][gy][gx] == '#')
                    fill(left + 2 * gx, 19 + 2 * gy, left + 2 * gx + 2, 21 + 2 * gy, 'W');
    }
    for (int k = 0; k <= 17; ++k) rows[17 - k][2 + k] = '#';
    return rows;
}

// The 16 colours of the standard palette, in order.
const std::vector<DWORD> kPalette = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};
// One key per palette entry; the picture uses black, light grey, red, green and white.
const std::string kKeys = "#mgobpt.dRGyBMcW";

const mfc::ModuleResources g_resources(
    {
        {IDS_ACL, "Acl Control"},
        {IDS_ACL_PPG, "Acl Property Page"},
        {IDS_ACL_PPG_CAPTION, "General"},
    },
    {
        {IDB_ACL, mfc::BitmapResource{32, 32, kKeys, kPalette, AclBitmapRows()}},
    },
    {
        {IDD_PROPPAGE_ACL,
         mfc::DialogTemplate{
             WS_CHILD | DS_SETFONT,
             250,
             62,
             "MS Sans Serif",
             8,
             {mfc::DialogItem{"STATIC", WS_CHILD | WS_VISIBLE | SS_LEFT, 42, 23, 165, 16, -1,
                              "There are no design time properties for this "
                              "control."}}}},
    },
    {
        {VS_VERSION_INFO,
         mfc::VersionResource{kLanguageUk,
                              0x00010000,
                              0x00000001,
                              0x00010000,
                              0x00000001,
                              {
                                  {"FileDescription", "Acl ActiveX Control Module"},
                                  {"FileVersion", "1, 0, 0, 1"},
                                  {"InternalName", "ACL"},
                                  {"OriginalFilename", "ACL.OCX"},
                                  {"ProductName", "Acl ActiveX Control Module"},
                                  {"ProductVersion", "1, 0, 0, 1"},
                              }}},
    });

}  // namespace
