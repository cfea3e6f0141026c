// A small raster canvas for a control's design-time drawing: device contexts over a pixel
// buffer, pens, brushes, bitmaps from the module's resources, lines, rectangles, a built-in
// single-line text face and stretched copies. No window system is involved; a host that wants to
// show the picture reads the pixels.
//
// Coordinates are pixels with (0, 0) at the top left. As on NT, a rectangle excludes its right
// and bottom edges and LineTo does not paint its end point. Drawing outside the surface is clipped.
// Objects selected into a device context are not owned by it: the caller keeps them alive while
// selected and selects the old ones back (SelectObject returns them).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

using COLORREF = DWORD;  // 0x00BBGGRR
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

struct CPoint {
    int x = 0;
    int y = 0;
};

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    void DeflateRect(int dx, int dy) {
        left += dx;
        top += dy;
        right -= dx;
        bottom -= dy;
    }
    bool PtInRect(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    friend bool operator==(const CRect&, const CRect&) = default;
};

// Stock objects (GetStockObject numbers).
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;

constexpr int PS_SOLID = 0;

// DrawText formats.
constexpr UINT DT_TOP = 0x0;
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_SINGLELINE = 0x20;

// Raster operation of StretchBlt/BitBlt.
constexpr DWORD SRCCOPY = 0x00CC0020;

class CGdiObject {
public:
    virtual ~CGdiObject() = default;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color);
    BOOL DeleteObject() { m_created = false; return TRUE; }
    bool IsCreated() const { return m_created; }
    COLORREF Color() const { return m_color; }
    int Width() const { return m_width; }

private:
    bool m_created = false;
    int m_width = 1;
    COLORREF m_color = 0;
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) : m_created(true), m_color(color) {}
    BOOL CreateSolidBrush(COLORREF color) { m_created = true; m_color = color; return TRUE; }
    COLORREF Color() const { return m_color; }
    bool IsCreated() const { return m_created; }

private:
    bool m_created = false;
    COLORREF m_color = 0;
};

// The stock brush or pen for a GetStockObject number (null for an unknown one).
CBrush* GetStockBrush(int id);
CPen* GetStockPen(int id);

// A bitmap: width x height colours, row by row from the top.
class CBitmap : public CGdiObject {
public:
    CBitmap() = default;
    // From the module's resources (mfc/module.h); FALSE when the module has no such bitmap.
    BOOL LoadBitmap(UINT id);
    BOOL CreateBitmap(int width, int height);
    BOOL DeleteObject();
    bool IsLoaded() const { return m_width > 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    COLORREF GetPixel(int x, int y) const;
    void SetPixel(int x, int y, COLORREF c);

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<COLORREF> m_pixels;
};

class CDC {
public:
    // No surface until CreateCompatibleDC.
    CDC() = default;
    // A surface of its own, cleared to white.
    CDC(int width, int height);
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // A memory context that draws onto whatever bitmap is selected into it.
    BOOL CreateCompatibleDC(CDC* reference);
    BOOL DeleteDC();

    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CBitmap* SelectObject(CBitmap* bitmap);  // memory contexts only; null on failure

    void FillRect(const CRect& rect, CBrush* brush);
    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    // Draws text in the current text colour; returns the height of the text drawn.
    int DrawText(std::string_view text, const CRect& rect, UINT format);
    COLORREF SetTextColor(COLORREF c);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int sx, int sy, int swidth,
                    int sheight, DWORD rop);

    COLORREF GetPixel(int x, int y) const;
    int Width() const;
    int Height() const;

private:
    bool surface(int& w, int& h) const;
    void plot(int x, int y, COLORREF c);

    int m_width = 0;
    int m_height = 0;
    std::vector<COLORREF> m_pixels;  // own surface
    bool m_memory = false;
    CBitmap* m_bitmap = nullptr;     // memory contexts draw here
    CPen* m_pen = nullptr;
    CBrush* m_brush = nullptr;
    CPoint m_pos;
    COLORREF m_text = 0;             // black
};
