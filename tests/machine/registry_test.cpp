/*
 * Checks the Windows registry calls, and the computer and user name queries, for their return
 * codes, reported sizes and buffer rules. Registry calls return their error directly, while the
 * name queries return a flag and leave the reason in GetLastError. Create and SetSz shorten the
 * common calls, and Key closes each handle at the end of its scope. The fixture gives every test
 * its own machine, so keys made in one test are not there in the next.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_machine.h"
#include "win/registry.h"
#include "win/sysinfo.h"
#include "win/kernel.h"

namespace {

// An open key that closes itself.
struct Key {
    // Null means there is nothing to close, which is also the state after a failed open.
    HKEY h = nullptr;
    // Whoever closes h by hand must set it to null afterwards. Keys are passed by reference, since
    // a copy would close the same handle again.
    ~Key() {
        if (h) RegCloseKey(h);
    }
};

// Overwrites out.h without closing what it held, so pass a Key that holds no open handle.
LSTATUS Create(HKEY parent, const char* path, Key& out, DWORD* disposition = nullptr,
               REGSAM sam = KEY_ALL_ACCESS) {
    return RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr, &out.h,
                           disposition);
}

// The stored size counts the terminating zero, so "333" takes 4 bytes.
LSTATUS SetSz(HKEY key, const char* name, const char* text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(std::strlen(text) + 1));
}

class Registry : public ::testing::Test {
protected:
    // The tests never name it; it matters through its lifetime, which spans the whole test body.
    TempMachine machine_;
};

TEST_F(Registry, CreateOpenAndDispositions) {
    Key a;
    DWORD disp = 0;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Brackwell\\Test", a, &disp), ERROR_SUCCESS);
    EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
    Key b;
    // A different spelling reaches the same key, so nothing new is created.
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "software\\BRACKWELL\\test", b, &disp), ERROR_SUCCESS);
    EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);

    Key c;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\BRACKWELL\\TEST", 0, KEY_READ, &c.h),
              ERROR_SUCCESS);
    Key missing;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nothing", 0, KEY_READ, &missing.h),
              static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(missing.h, nullptr);

    // The stored name keeps the case of its creation.
    Key soft;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &soft.h), ERROR_SUCCESS);
    std::vector<std::string> names;
    char name[256];
    for (DWORD i = 0;; ++i) {
        // The call replaces the capacity with the length it wrote, so it is set again on each
        // pass. Left alone it would be 7 after "Classes", too small for "Microsoft".
        DWORD cch = sizeof name;
        LSTATUS st = RegEnumKeyExA(soft.h, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (st == static_cast<LSTATUS>(ERROR_NO_MORE_ITEMS)) break;
        ASSERT_EQ(st, ERROR_SUCCESS);
        EXPECT_EQ(cch, std::strlen(name));
        names.push_back(name);
    }
    // Classes and Microsoft come with a new machine. Brackwell appears once and in its first
    // spelling, although it was later opened as BRACKWELL.
    EXPECT_EQ(names, (std::vector<std::string>{"Brackwell", "Classes", "Microsoft"}));
}

TEST_F(Registry, BadPathsAndHandles) {
    Key k;
    EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, "\\SOFTWARE", k), static_cast<LSTATUS>(ERROR_BAD_PATHNAME));
    EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\\\X", k), static_cast<LSTATUS>(ERROR_BAD_PATHNAME));
    // One character over the limit of 255 for a single key name.
    EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, (std::string(256, 'k')).c_str(), k),
              static_cast<LSTATUS>(ERROR_BAD_PATHNAME));
    // A value that no call has handed out as a handle.
    HKEY bogus = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x4242));
    EXPECT_EQ(RegCloseKey(bogus), static_cast<LSTATUS>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(SetSz(bogus, "x", "y"), static_cast<LSTATUS>(ERROR_INVALID_HANDLE));
    Key ok;
    // One trailing backslash is accepted, unlike the leading and doubled ones above.
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\X\\", ok), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(ok.h), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(ok.h), static_cast<LSTATUS>(ERROR_INVALID_HANDLE));
    // Keeps the destructor from closing the handle a third time.
    ok.h = nullptr;
}

TEST_F(Registry, ValuesOfEveryTypeReadBackWithSizes) {
    Key k;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\Values", k), ERROR_SUCCESS);
    const DWORD dword = 0x12345678;
    const BYTE binary[] = {0, 1, 2, 0xff};
    // The literal adds its own zero after the written one, which gives the empty string that ends
    // a REG_MULTI_SZ list: 4 + 4 + 1 = 9 bytes.
    const char multi[] = "one\0two\0";
    struct Case {
        const char* name;
        DWORD type;
        const void* data;
        DWORD size;
    };
    // String sizes include the terminator: "hello" is 5 + 1 = 6 and "%TEMP%\\x" is 8 + 1 = 9. The
    // second is compared as stored, so reading must not expand it.
    const Case cases[] = {
        {"Text", REG_SZ, "hello", 6},
        {"Expand", REG_EXPAND_SZ, "%TEMP%\\x", 9},
        {"Number", REG_DWORD, &dword, 4},
        {"Bytes", REG_BINARY, binary, 4},
        {"List", REG_MULTI_SZ, multi, sizeof multi},
        {"", REG_SZ, "default", 8},
    };
    // All values are set before the first is read, so the reads also show that no value disturbed
    // another.
    for (const auto& c : cases)
        ASSERT_EQ(RegSetValueExA(k.h, c.name, 0, c.type, static_cast<const BYTE*>(c.data), c.size),
                  ERROR_SUCCESS)
            << c.name;
    for (const auto& c : cases) {
        DWORD type = 0, size = 0;
        // Size query without a buffer.
        ASSERT_EQ(RegQueryValueExA(k.h, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.size);
        // Too small: ERROR_MORE_DATA and the needed size.
        BYTE small[1];
        DWORD small_size = 1;
        // A one-byte buffer is too small only for longer values; every case here is longer, so the
        // check runs for each.
        if (c.size > 1) {
            EXPECT_EQ(RegQueryValueExA(k.h, c.name, nullptr, &type, small, &small_size),
                      static_cast<LSTATUS>(ERROR_MORE_DATA));
            EXPECT_EQ(small_size, c.size);
        }
        // The filler differs from every expected byte, so a byte the call failed to write cannot
        // match by chance. 64 exceeds every case, which makes the returned size a real result.
        std::vector<BYTE> buf(64, 0xAA);
        size = static_cast<DWORD>(buf.size());
        ASSERT_EQ(RegQueryValueExA(k.h, c.name, nullptr, &type, buf.data(), &size), ERROR_SUCCESS);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(std::memcmp(buf.data(), c.data, c.size), 0) << c.name;
    }
    // NULL value name is the default value; names are case-insensitive.
    char text[16];
    DWORD size = sizeof text;
    ASSERT_EQ(RegQueryValueExA(k.h, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(text, "default");
    // The previous call left 8 here, the size of "default" with its terminator, so the full
    // capacity is set again.
    size = sizeof text;
    ASSERT_EQ(RegQueryValueExA(k.h, "tExT", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(text, "hello");
    EXPECT_EQ(RegQueryValueExA(k.h, "absent", nullptr, nullptr, nullptr, &size),
              static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
    // A buffer without a size is refused, because the call could not know how much fits.
    EXPECT_EQ(RegQueryValueExA(k.h, "Text", nullptr, nullptr, reinterpret_cast<BYTE*>(text), nullptr),
              static_cast<LSTATUS>(ERROR_INVALID_PARAMETER));
}

TEST_F(Registry, EnumValuesInOrderOfFirstSetWithBufferRules) {
    Key k;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\Enum", k), ERROR_SUCCESS);
    ASSERT_EQ(SetSz(k.h, "zeta", "1"), ERROR_SUCCESS);
    ASSERT_EQ(SetSz(k.h, "Alpha", "22"), ERROR_SUCCESS);
    ASSERT_EQ(SetSz(k.h, "ZETA", "333"), ERROR_SUCCESS);  // replaces in place
    char name[16];
    BYTE data[16];
    DWORD cch = sizeof name, cb = sizeof data, type = 0;
    // Setting "ZETA" kept the place and the spelling of "zeta" and changed only the data.
    ASSERT_EQ(RegEnumValueA(k.h, 0, name, &cch, nullptr, &type, data, &cb), ERROR_SUCCESS);
    EXPECT_STREQ(name, "zeta");
    // The two counts differ in kind: the name length leaves out the terminator, while the data
    // size is all stored bytes, here "333" plus its zero.
    EXPECT_EQ(cch, 4u);
    EXPECT_EQ(cb, 4u);
    EXPECT_STREQ(reinterpret_cast<char*>(data), "333");
    // "Alpha" needs 6 characters with its terminator, so 3 is too few.
    cch = 3;
    EXPECT_EQ(RegEnumValueA(k.h, 1, name, &cch, nullptr, nullptr, nullptr, nullptr),
              static_cast<LSTATUS>(ERROR_MORE_DATA));
    cch = sizeof name;
    // Now the name fits and the data does not: "22" needs 3 bytes, and that size is reported back.
    cb = 1;
    EXPECT_EQ(RegEnumValueA(k.h, 1, name, &cch, nullptr, nullptr, data, &cb),
              static_cast<LSTATUS>(ERROR_MORE_DATA));
    EXPECT_EQ(cb, 3u);
    cch = sizeof name;
    // Three sets made only two values, so index 2 is already past the end.
    EXPECT_EQ(RegEnumValueA(k.h, 2, name, &cch, nullptr, nullptr, nullptr, nullptr),
              static_cast<LSTATUS>(ERROR_NO_MORE_ITEMS));
    EXPECT_EQ(RegDeleteValueA(k.h, "ALPHA"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(k.h, "alpha"), static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Registry, DeleteKeyRefusesSubkeysDeleteTreeDoesNot) {
    Key leaf;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree\\A\\B", leaf), ERROR_SUCCESS);
    ASSERT_EQ(SetSz(leaf.h, "v", "x"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree"),
              static_cast<LSTATUS>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree\\Missing"),
              static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
    // B holds a value and still has an open handle; neither prevents the deletion, only subkeys
    // do.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "software\\tree\\a\\b"), ERROR_SUCCESS);
    // A handle to a deleted key reports it.
    EXPECT_EQ(SetSz(leaf.h, "v", "y"), static_cast<LSTATUS>(ERROR_KEY_DELETED));

    Key again;
    // B is gone by now, so this creates it again along with C and gives the tree several levels to
    // remove.
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree\\A\\B\\C", again), ERROR_SUCCESS);
    Key tree;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree", 0, KEY_ALL_ACCESS, &tree.h),
              ERROR_SUCCESS);
    ASSERT_EQ(SetSz(tree.h, "own", "x"), ERROR_SUCCESS);
    // No subkey: the key's contents go, the key stays.
    EXPECT_EQ(RegDeleteTreeA(tree.h, nullptr), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(tree.h, "own", nullptr, nullptr, nullptr, &size),
              static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
    Key gone;
    // Looked up relative to the surviving handle, which shows that the subkeys went along with the
    // values.
    EXPECT_EQ(RegOpenKeyExA(tree.h, "A", 0, KEY_READ, &gone.h), static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree"), ERROR_SUCCESS);
    // When a subkey is named, that key is removed too, so a second attempt finds nothing.
    EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree"),
              static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
}

// Rights belong to the handle, not to the key: three handles to one key each allow different
// operations.
TEST_F(Registry, AccessOfTheHandleIsHonoured) {
    Key w;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\Access", w), ERROR_SUCCESS);
    Key r;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Access", 0, KEY_READ, &r.h), ERROR_SUCCESS);
    EXPECT_EQ(SetSz(r.h, "x", "y"), static_cast<LSTATUS>(ERROR_ACCESS_DENIED));
    Key sub;
    // KEY_READ includes neither the right to set values nor the right to create subkeys.
    EXPECT_EQ(Create(r.h, "Sub", sub), static_cast<LSTATUS>(ERROR_ACCESS_DENIED));
    // The same write succeeds through the full handle, and gives the query below a value that
    // exists, so its refusal is about access and not absence.
    ASSERT_EQ(SetSz(w.h, "x", "y"), ERROR_SUCCESS);
    Key wo;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Access", 0, KEY_SET_VALUE, &wo.h),
              ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(wo.h, "x", nullptr, nullptr, nullptr, &size),
              static_cast<LSTATUS>(ERROR_ACCESS_DENIED));
}

TEST_F(Registry, ClassesRootIsSoftwareClasses) {
    Key clsid;
    ASSERT_EQ(Create(HKEY_CLASSES_ROOT, "CLSID\\{1}", clsid), ERROR_SUCCESS);
    Key same;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID\\{1}", 0, KEY_READ, &same.h),
              ERROR_SUCCESS);
    // CLSID lies below Classes at this point, and a key with subkeys cannot be deleted this way.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes"),
              static_cast<LSTATUS>(ERROR_ACCESS_DENIED));
}

// The two calls count differently. For a 10-character name GetComputerNameA reports 10 on success
// and 11 when the buffer is too small, while GetUserNameA reports 11 both times.
TEST_F(Registry, ComputerAndUserNameBufferRules) {
    char name[64];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerNameA(name, &size));
    EXPECT_EQ(size, std::strlen(name));
    const DWORD len = size;
    size = len;  // no room for the terminator
    // Cleared so that the code read below must come from the failing call.
    SetLastError(0);
    EXPECT_FALSE(GetComputerNameA(name, &size));
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(size, len + 1);

    size = sizeof name;
    ASSERT_TRUE(GetUserNameA(name, &size));
    EXPECT_EQ(size, std::strlen(name) + 1);
    const DWORD needed = size;
    size = 1;
    EXPECT_FALSE(GetUserNameA(name, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, needed);
}

}  // namespace
