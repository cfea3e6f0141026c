// ListItems: a list target for tests that keeps the items it receives and, given a capacity,
// refuses any beyond it as a full box does. ListBox: the same as a plain list box or combo box,
// registered with the window table for its lifetime.
//
//   ListBox box;                                  // a list box; ListBox combo(WindowClass::ComboBox)
//   GetAllUsers("", 1, box.hwnd());
//   EXPECT_EQ(box.items, (std::vector<std::string>{"Administrator", "Guest"}));
//
// Create it on the thread that sends to it.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "win/user.h"

class ListItems : public winplat::ListTarget {
public:
    explicit ListItems(std::size_t capacity = std::numeric_limits<std::size_t>::max())
        : capacity_(capacity) {}

    LRESULT AddString(std::string_view text) override {
        if (items.size() >= capacity_) return -1;
        items.emplace_back(text);
        return static_cast<LRESULT>(items.size() - 1);
    }
    void ResetContent() override { items.clear(); }
    LRESULT GetCount() const override { return static_cast<LRESULT>(items.size()); }

    std::vector<std::string> items;

private:
    std::size_t capacity_;
};

class ListBox final : public ListItems {
public:
    explicit ListBox(winplat::WindowClass cls = winplat::WindowClass::ListBox)
        : registration_(cls, *this) {}
    HWND hwnd() const { return registration_.handle(); }

private:
    winplat::WindowRegistration registration_;
};
