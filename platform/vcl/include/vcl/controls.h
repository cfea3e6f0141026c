// Basic vocabulary of the forms library: colours, cursors and the Align rule by which a parent
// lays out its aligned children.
//
// TColor holds a colour as the program's forms state it (blue in the high byte, red in the low:
// 255 is red). Align is a property of any widget: once a child has one, its parent lays out all
// aligned children whenever it is resized or a child is shown, hidden or resized along its axis:
// top strips first (in creation order), then bottom, left, right, and the client child takes what
// is left. Children with alNone keep the geometry they were given.
#pragma once

#include <QColor>
#include <QCursor>
#include <cstdint>
#include <exception>

class QWidget;

using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

// The colours of the classic three-dimensional look. The faces and the client background are
// system colours: tokens (high bit set) that stand for the application palette's colours, so that
// forms, panels and edits of one window agree on one grey whatever the style. The lines of bevels,
// text and selection stay fixed values, so that drawn edges look the same on every machine.
constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
constexpr TColor clBtnFace = clSystemColor | 0x0F;  // the palette's Window colour
constexpr TColor clWindow = clSystemColor | 0x05;   // the palette's Base colour
constexpr TColor clBtnShadow = 0x808080;
constexpr TColor clBtnHighlight = 0xFFFFFF;
constexpr TColor cl3DDkShadow = 0x000000;
constexpr TColor clWindowText = 0x000000;
constexpr TColor clHighlight = 0x800000;
constexpr TColor clHighlightText = 0xFFFFFF;

// ColorToQColor resolves a system colour against the application palette at the time of the call
// (paint code calls it when painting); other values are taken as they stand. ColorToRGB gives the
// plain value a system colour currently stands for, and returns other values unchanged.
// QColorToColor always gives a plain value.
QColor ColorToQColor(TColor color);
TColor QColorToColor(const QColor& color);
TColor ColorToRGB(TColor color);

using TCursor = std::int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;

// The Qt cursor for a cursor identifier; identifiers above 0 are the ones the program registered
// with Screen (see forms.h), unknown ones give the arrow.
QCursor CursorToQCursor(TCursor cursor);
// A control's own Visible setting: true unless the control itself was hidden, whether or not its
// window is on screen yet (a status bar made visible on a form not yet shown is visible).
bool ControlVisible(const QWidget* control);

// The cursor a control shows while the mouse is over it (crDefault: its parent's).
void SetControlCursor(QWidget* control, TCursor cursor);
TCursor ControlCursor(const QWidget* control);

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

void SetAlign(QWidget* control, TAlign align);
TAlign GetAlign(const QWidget* control);
// Lays out the aligned children of parent now (normally this happens by itself).
void AlignControls(QWidget* parent);

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Shift keys and mouse buttons held during an event, one bit each.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;
constexpr TShiftState ssLeft = 8;
constexpr TShiftState ssRight = 16;
constexpr TShiftState ssMiddle = 32;
constexpr TShiftState ssDouble = 64;

class QMouseEvent;
class QInputEvent;
TMouseButton MouseButtonOf(const QMouseEvent* event);
TShiftState ShiftStateOf(const QInputEvent* event);

// Runs the program's handler of an event. Whatever it throws is handed to the application's
// default handler here, so no exception ever unwinds through Qt's event delivery.
void ReportEventException(const std::exception* e);
template <class F>
void GuardEvent(F&& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& e) {
        ReportEventException(&e);
    } catch (...) {
        ReportEventException(nullptr);
    }
}
