// Virtual key codes, the numbers that key events of the forms library hand to their handlers.
//
// Handlers compare keys with the platform's virtual key codes (VK_DELETE is 46), as the program's
// windows were written against them; the toolkit underneath numbers its keys differently.
// VirtualKeyOf translates a toolkit key to its virtual key code. Letters and digits keep their
// character codes; a key with no virtual code here gives 0, which no handler compares against.
#pragma once

constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_F1 = 0x70;

// The virtual key code of a toolkit key (a Qt::Key value); 0 when it has none.
int VirtualKeyOf(int qt_key);
