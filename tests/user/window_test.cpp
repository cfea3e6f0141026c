/*
 * Checks that SendMessageA finds a registered list target by its handle and turns messages into
 * calls on it. A ListItems object records what arrives, and a WindowRegistration ties it to a
 * handle for the length of a scope. The parameterised tests run the same steps for list boxes and
 * combo boxes; the others cover stale handles, null handles and calls from a foreign thread.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/list_box.h"
#include "win/kernel.h"
#include "win/user.h"

namespace {

using winplat::WindowClass;
using winplat::WindowRegistration;

// The text travels as a pointer in lParam; messages that carry no text leave it null.
LRESULT send(HWND hwnd, UINT msg, const char* text = nullptr) {
    return SendMessageA(hwnd, msg, 0, reinterpret_cast<LPARAM>(text));
}

struct ClassCase {
    WindowClass cls;
    UINT add, reset, count;
    UINT foreign_add;  // the add message of the other class
};

// A failure and the test list name the window class, not the bytes of the record.
void PrintTo(const ClassCase& c, std::ostream* os) {
    *os << (c.cls == WindowClass::ListBox ? "ListBox" : "ComboBox");
}

class WindowMessages : public ::testing::TestWithParam<ClassCase> {};

TEST_P(WindowMessages, AddCountAndResetReachTheTarget) {
    const ClassCase c = GetParam();
    ListItems box;
    WindowRegistration window(c.cls, box);
    // Adding returns the zero-based position of the new item, so the two calls give 0 and 1, and
    // the count is then 2.
    EXPECT_EQ(send(window.handle(), c.add, "Alpha"), 0);
    EXPECT_EQ(send(window.handle(), c.add, "Beta"), 1);
    EXPECT_EQ(send(window.handle(), c.count), 2);
    EXPECT_EQ(box.items, (std::vector<std::string>{"Alpha", "Beta"}));
    // The other class's message is not one this window handles: nothing happens.
    EXPECT_EQ(send(window.handle(), c.foreign_add, "Gamma"), 0);
    // The ignored message returned 0, which a successful first add returns too, so the item count
    // is what proves that nothing was added.
    EXPECT_EQ(box.items.size(), 2u);
    EXPECT_EQ(send(window.handle(), c.reset), 0);
    EXPECT_EQ(send(window.handle(), c.count), 0);
}

TEST_P(WindowMessages, FailuresUseTheErrorValuesOfTheClass) {
    const ClassCase c = GetParam();
    // With room for one item, the second add makes AddString return -1, which must come out as
    // LB_ERRSPACE, while a null text gives LB_ERR. The LB_ constants serve both classes because
    // CB_ERRSPACE and CB_ERR have the same values.
    ListItems full(1);
    WindowRegistration window(c.cls, full);
    EXPECT_EQ(send(window.handle(), c.add, "one"), 0);
    EXPECT_EQ(send(window.handle(), c.add, "two"), LB_ERRSPACE);
    EXPECT_EQ(send(window.handle(), c.add, nullptr), LB_ERR);
    EXPECT_EQ(full.items, std::vector<std::string>{"one"});
}

INSTANTIATE_TEST_SUITE_P(
    Classes, WindowMessages,
    ::testing::Values(ClassCase{WindowClass::ListBox, LB_ADDSTRING, LB_RESETCONTENT, LB_GETCOUNT,
                                CB_ADDSTRING},
                      ClassCase{WindowClass::ComboBox, CB_ADDSTRING, CB_RESETCONTENT, CB_GETCOUNT,
                                LB_ADDSTRING}),
    [](const ::testing::TestParamInfo<ClassCase>& info) {
        // Ends the test name with the class, as in
        // Classes/WindowMessages.AddCountAndResetReachTheTarget/ListBox.
        return info.param.cls == WindowClass::ListBox ? std::string("ListBox")
                                                      : std::string("ComboBox");
    });

TEST(WindowHandles, AnUnregisteredHandleReachesNothing) {
    ListItems first;
    HWND stale;
    {
        WindowRegistration window(WindowClass::ListBox, first);
        // The handle is kept beyond the scope that registered it. The target itself stays alive,
        // so a message delivered by mistake would show up in first.items.
        stale = window.handle();
    }
    ListItems second;
    WindowRegistration other(WindowClass::ListBox, second);
    // A new registration must not take over the old handle at once, or a late message would land
    // in the wrong box.
    EXPECT_NE(other.handle(), stale);
    // Cleared so that the code checked below comes from this send and not from an earlier call.
    SetLastError(0);
    EXPECT_EQ(send(stale, LB_ADDSTRING, "lost"), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(send(nullptr, LB_GETCOUNT), 0);
    EXPECT_TRUE(first.items.empty());
    EXPECT_TRUE(second.items.empty());
}

TEST(WindowHandles, OnlyTheOwnerThreadIsServed) {
    ListItems box;
    WindowRegistration window(WindowClass::ComboBox, box);
    LRESULT result = 0;
    DWORD error = 0;
    // The last error is kept per thread, so the worker must read it itself. The join comes before
    // the checks, which makes both results ready to read.
    std::thread([&] {
        result = send(window.handle(), CB_ADDSTRING, "from a worker");
        error = GetLastError();
    }).join();
    EXPECT_EQ(result, CB_ERR);
    EXPECT_EQ(error, ERROR_INVALID_THREAD_ID);
    EXPECT_TRUE(box.items.empty());
}

}  // namespace
