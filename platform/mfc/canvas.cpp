// The raster canvas. Text uses a built-in 5 x 7 face (capitals and digits; small letters are drawn
// as capitals): a design-time picture needs a legible label, not typography.
#include "mfc/canvas.h"

#include <algorithm>
#include <cstdlib>

#include "mfc/module.h"

namespace {

// RGB() leaves the top byte zero, so this value cannot be confused with a colour it makes.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr int kGlyphW = 5;
constexpr int kGlyphH = 7;
// One blank column separates neighbouring characters.
constexpr int kAdvance = kGlyphW + 1;

// Rows top to bottom, bit 4 is the leftmost pixel.
struct Glyph {
    char c;
    // One byte per row, of which the low five bits count. The top row of 'A' is 14, binary 01110,
    // so the three middle pixels are set.
    unsigned char rows[kGlyphH];
};
// Searched from the start by glyph_of, so the order does not matter. Characters not listed, the
// space among them, have no glyph.
constexpr Glyph kFont[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}},
    {'C', {14, 17, 16, 16, 16, 17, 14}}, {'D', {30, 17, 17, 17, 17, 17, 30}},
    {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}},
    {'I', {14, 4, 4, 4, 4, 4, 14}},      {'J', {7, 2, 2, 2, 2, 18, 12}},
    {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}},
    {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
    {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},
    {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}},
    {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},
    {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},
    {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'-', {0, 0, 0, 31, 0, 0, 0}},       {'.', {0, 0, 0, 0, 0, 12, 12}},
};

const Glyph* glyph_of(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& g : kFont)
        if (g.c == c) return &g;
    return nullptr;
}

// GetStockBrush uses the stock id as the index, so the order must follow the ids from WHITE_BRUSH
// to BLACK_BRUSH.
CBrush g_stock_brushes[] = {CBrush(RGB(255, 255, 255)), CBrush(RGB(192, 192, 192)),
                            CBrush(RGB(128, 128, 128)), CBrush(RGB(64, 64, 64)),
                            CBrush(RGB(0, 0, 0))};
CPen g_white_pen(PS_SOLID, 1, RGB(255, 255, 255));
CPen g_black_pen(PS_SOLID, 1, RGB(0, 0, 0));

}  // namespace

CBrush* GetStockBrush(int id) {
    if (id >= WHITE_BRUSH && id <= BLACK_BRUSH) return &g_stock_brushes[id];
    return nullptr;
}

CPen* GetStockPen(int id) {
    if (id == WHITE_PEN) return &g_white_pen;
    if (id == BLACK_PEN) return &g_black_pen;
    return nullptr;
}

// The style is ignored, and a width below 1 is stored as 1.
BOOL CPen::CreatePen(int, int width, COLORREF color) {
    m_created = true;
    m_width = width < 1 ? 1 : width;
    m_color = color;
    return TRUE;
}

// A refused size leaves the previous picture in place. A new bitmap starts out black.
BOOL CBitmap::CreateBitmap(int width, int height) {
    if (width <= 0 || height <= 0) return FALSE;
    m_width = width;
    m_height = height;
    m_pixels.assign(static_cast<std::size_t>(width) * height, RGB(0, 0, 0));
    return TRUE;
}

// Each character of a row is looked up in `keys`, and its position there selects the palette
// entry: with keys ".#", a '#' becomes palette[1]. Pixels are gathered in a local vector and the
// members change only once every row has passed, so a bad resource leaves the old picture
// untouched.
BOOL CBitmap::LoadBitmap(UINT id) {
    const mfc::BitmapResource* r = AfxFindBitmap(id);
    if (!r || r->width <= 0 || r->height <= 0 || r->keys.size() != r->palette.size() ||
        r->rows.size() != static_cast<std::size_t>(r->height))
        return FALSE;
    std::vector<COLORREF> pixels;
    pixels.reserve(static_cast<std::size_t>(r->width) * r->height);
    for (const std::string& row : r->rows) {
        if (row.size() != static_cast<std::size_t>(r->width)) return FALSE;
        for (char c : row) {
            std::size_t k = r->keys.find(c);
            if (k == std::string::npos) return FALSE;
            pixels.push_back(r->palette[k]);
        }
    }
    m_width = r->width;
    m_height = r->height;
    m_pixels = std::move(pixels);
    return TRUE;
}

// A memory context that still has this bitmap selected loses its surface, because surface() then
// sees a width of 0.
BOOL CBitmap::DeleteObject() {
    m_width = m_height = 0;
    m_pixels.clear();
    return TRUE;
}

COLORREF CBitmap::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return CLR_INVALID;
    // Pixels are stored row by row from the top: in a bitmap 10 wide, (3, 2) is element 23.
    // Widening before the multiplication keeps large pictures from overflowing int.
    return m_pixels[static_cast<std::size_t>(y) * m_width + x];
}

void CBitmap::SetPixel(int x, int y, COLORREF c) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    m_pixels[static_cast<std::size_t>(y) * m_width + x] = c;
}

// Negative sizes become 0. The pixel buffer is sized from m_width and m_height, so both must stay
// declared before m_pixels in the class.
CDC::CDC(int width, int height)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_pixels(static_cast<std::size_t>(m_width) * m_height, RGB(255, 255, 255)) {}

// The context gives up its own pixels and has no surface until a bitmap is selected, so drawing
// before that has no effect.
BOOL CDC::CreateCompatibleDC(CDC*) {
    m_memory = true;
    m_bitmap = nullptr;
    m_pixels.clear();
    m_width = m_height = 0;
    return TRUE;
}

// Selected objects are only forgotten, not deleted; they belong to whoever selected them.
BOOL CDC::DeleteDC() {
    m_memory = false;
    m_bitmap = nullptr;
    m_pen = nullptr;
    m_brush = nullptr;
    return TRUE;
}

// With no pen selected the black stock pen is reported as the old one, the same pen LineTo falls
// back to. Callers can therefore always select the result again.
CPen* CDC::SelectObject(CPen* pen) {
    CPen* old = m_pen ? m_pen : GetStockPen(BLACK_PEN);
    m_pen = pen;
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush) {
    CBrush* old = m_brush ? m_brush : GetStockBrush(WHITE_BRUSH);
    m_brush = brush;
    return old;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    if (!m_memory || !bitmap || !bitmap->IsLoaded()) return nullptr;
    // Static, so the pointer handed out stays valid after the call; all contexts share this one
    // object.
    static CBitmap placeholder;  // what a fresh memory context holds
    CBitmap* old = m_bitmap ? m_bitmap : &placeholder;
    m_bitmap = bitmap;
    return old;
}

// Decides for all drawing and reading whether the target is the selected bitmap or the context's
// own buffer. Testing only the width is enough for a bitmap, since its width and height become
// positive or zero together.
bool CDC::surface(int& w, int& h) const {
    if (m_memory) {
        if (!m_bitmap) return false;
        w = m_bitmap->Width();
        h = m_bitmap->Height();
        return w > 0;
    }
    w = m_width;
    h = m_height;
    return w > 0 && h > 0;
}

int CDC::Width() const {
    int w = 0, h = 0;
    return surface(w, h) ? w : 0;
}

int CDC::Height() const {
    int w = 0, h = 0;
    return surface(w, h) ? h : 0;
}

// The drawing methods all paint through here, so they may pass coordinates outside the surface and
// rely on this clipping.
void CDC::plot(int x, int y, COLORREF c) {
    int w, h;
    if (!surface(w, h) || x < 0 || y < 0 || x >= w || y >= h) return;
    if (m_memory)
        m_bitmap->SetPixel(x, y, c);
    else
        m_pixels[static_cast<std::size_t>(y) * w + x] = c;
}

COLORREF CDC::GetPixel(int x, int y) const {
    int w, h;
    if (!surface(w, h) || x < 0 || y < 0 || x >= w || y >= h) return CLR_INVALID;
    if (m_memory) return m_bitmap->GetPixel(x, y);
    return m_pixels[static_cast<std::size_t>(y) * w + x];
}

// Right and bottom are exclusive: left 2 and right 5 fill columns 2, 3 and 4. An empty or inverted
// rectangle paints nothing.
void CDC::FillRect(const CRect& rect, CBrush* brush) {
    if (!brush) return;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) plot(x, y, brush->Color());
}

CPoint CDC::MoveTo(int x, int y) {
    CPoint old = m_pos;
    m_pos = {x, y};
    return old;
}

// Bresenham's algorithm, with dy kept negative so that one error term serves both axes and all
// directions. From (0,0) to (3,1), err starts at 3 - 1 = 2 and the pixels painted are (0,0), (1,0)
// and (2,1).
BOOL CDC::LineTo(int x, int y) {
    COLORREF c = (m_pen ? m_pen : GetStockPen(BLACK_PEN))->Color();
    int x0 = m_pos.x, y0 = m_pos.y;
    int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
    int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    // The end point is not painted, so joined lines do not paint their corners twice.
    while (x0 != x || y0 != y) {
        plot(x0, y0, c);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    m_pos = {x, y};
    return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF c) {
    COLORREF old = m_text;
    m_text = c;
    return old;
}

int CDC::DrawText(std::string_view text, const CRect& rect, UINT format) {
    // The gap after the last character is not counted: three characters take 3 * 6 - 1 = 17
    // pixels. Centred in a rectangle 40 wide, they start 11 pixels from its left edge.
    int width = text.empty() ? 0 : static_cast<int>(text.size()) * kAdvance - 1;
    int x = rect.left;
    if (format & DT_CENTER)
        x = rect.left + (rect.Width() - width) / 2;
    else if (format & DT_RIGHT)
        x = rect.right - width;
    int y = rect.top;
    // Vertical alignment counts only together with DT_SINGLELINE; otherwise the text starts at the
    // top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect.top + (rect.Height() - kGlyphH) / 2;
        else if (format & DT_BOTTOM)
            y = rect.bottom - kGlyphH;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph* g = glyph_of(text[i]);
        // The position comes from the index, so a character without a glyph still leaves a blank
        // cell.
        if (!g) continue;
        int gx = x + static_cast<int>(i) * kAdvance;
        for (int row = 0; row < kGlyphH; ++row)
            for (int col = 0; col < kGlyphW; ++col)
                if (g->rows[row] & (1u << (kGlyphW - 1 - col))) {
                    CPoint p{gx + col, y + row};
                    // Text is clipped to the rectangle as well as to the surface, so an overlong
                    // label cannot spill over its neighbours.
                    if (rect.PtInRect(p)) plot(p.x, p.y, m_text);
                }
    }
    return kGlyphH;
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int sx, int sy, int swidth,
                     int sheight, DWORD rop) {
    if (!src || rop != SRCCOPY || width <= 0 || height <= 0 || swidth <= 0 || sheight <= 0)
        return FALSE;
    int w, h;
    if (!src->surface(w, h)) return FALSE;
    for (int dy = 0; dy < height; ++dy) {
        // Nearest-neighbour scaling, rounding down: stretching 2 rows to 4 reads source rows 0, 0,
        // 1, 1. The product is formed in long long so that it cannot overflow int.
        int py = sy + static_cast<int>(static_cast<long long>(dy) * sheight / height);
        for (int dx = 0; dx < width; ++dx) {
            int px = sx + static_cast<int>(static_cast<long long>(dx) * swidth / width);
            COLORREF c = src->GetPixel(px, py);
            // Source positions outside the surface leave the destination pixel as it was.
            if (c != CLR_INVALID) plot(x + dx, y + dy, c);
        }
    }
    return TRUE;
}
