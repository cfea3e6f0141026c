// ListBox: a plain list box or combo box for tests, registered with the window table for its
// lifetime, that keeps the items it receives.
//
//   ListBox box;                                  // a list box; ListBox combo(WindowClass::ComboBox)
//   GetAllUsers("", 1, box.hwnd());
//   EXPECT_EQ(box.items, (std::vector<std::string>{"Administrator", "Guest"}));
//
// Create it on the thread that sends to it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/user.h"

class ListBox final : public winplat::ListTarget {
public:
    explicit ListBox(winplat::WindowClass cls = winplat::WindowClass::ListBox)
        : registration_(cls, *this) {}
    HWND hwnd() const { return registration_.handle(); }

    LRESULT AddString(std::string_view text) override {
        items.emplace_back(text);
        return static_cast<LRESULT>(items.size() - 1);
    }
    void ResetContent() override { items.clear(); }
    LRESULT GetCount() const override { return static_cast<LRESULT>(items.size()); }

    std::vector<std::string> items;

private:
    winplat::WindowRegistration registration_;
};
