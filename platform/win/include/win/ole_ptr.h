// Owners for COM references and BSTRs, and the conversions between BSTRs and UTF-8 text.
//
// ComRef<T> holds one reference to an interface and releases it when it goes; OleStr owns one
// BSTR. Both hand out an address for out-parameters (put()), which drops what they held first.
// The system's strings are UTF-8 ("ANSI" with code page 65001); BSTRs are UTF-16, converted with
// kernel.h's Utf8ToUtf16/Utf16ToUtf8. Conversions never fail: ill-formed input becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "win/kernel.h"
#include "win/oleauto.h"

namespace winplat {

// A new BSTR (null only when memory runs out).
WINPLAT_API BSTR bstr_from_utf8(std::string_view text);
// The text of a BSTR; a null BSTR is "".
WINPLAT_API std::string utf8_from_bstr(const OLECHAR* text);
// Whether a name a caller passes matches a member or parameter name of an object: ASCII letters
// without regard to case, every other character exactly, as dispatch and type information match
// names.
WINPLAT_API bool same_member_name(std::u16string_view name, std::string_view utf8);
inline std::u16string_view bstr_view(BSTR text) {
    return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

template <class T>
class ComRef {
public:
    ComRef() = default;
    // Takes over a reference the caller owns.
    static ComRef attach(T* p) {
        ComRef r;
        r.p_ = p;
        return r;
    }
    // Adds a reference of its own.
    static ComRef share(T* p) {
        if (p) p->AddRef();
        return attach(p);
    }
    ComRef(const ComRef& other) : p_(other.p_) {
        if (p_) p_->AddRef();
    }
    ComRef(ComRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComRef& operator=(ComRef other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~ComRef() { reset(); }

    void reset() {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Gives up the reference without releasing it.
    T* detach() { return std::exchange(p_, nullptr); }
    T** put() {
        reset();
        return &p_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }

    // QueryInterface into another owner.
    template <class U>
    HRESULT query(REFIID iid, ComRef<U>* out) const {
        if (!p_) return E_POINTER;
        return p_->QueryInterface(iid, out->put_void());
    }

private:
    T* p_ = nullptr;
};

class OleStr {
public:
    OleStr() = default;
    explicit OleStr(std::string_view utf8) : s_(bstr_from_utf8(utf8)) {}
    explicit OleStr(std::u16string_view text)
        : s_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    static OleStr attach(BSTR s) {
        OleStr r;
        r.s_ = s;
        return r;
    }
    OleStr(const OleStr&) = delete;
    OleStr& operator=(const OleStr&) = delete;
    OleStr(OleStr&& other) noexcept : s_(std::exchange(other.s_, nullptr)) {}
    OleStr& operator=(OleStr&& other) noexcept {
        if (this != &other) {
            SysFreeString(s_);
            s_ = std::exchange(other.s_, nullptr);
        }
        return *this;
    }
    ~OleStr() { SysFreeString(s_); }

    BSTR get() const { return s_; }
    BSTR detach() { return std::exchange(s_, nullptr); }
    BSTR* put() {
        SysFreeString(std::exchange(s_, nullptr));
        return &s_;
    }
    UINT length() const { return SysStringLen(s_); }
    std::string utf8() const { return utf8_from_bstr(s_); }
    std::u16string_view view() const { return bstr_view(s_); }

private:
    BSTR s_ = nullptr;
};

// A VARIANT that is cleared when it goes.
class OleVariant : public VARIANT {
public:
    OleVariant() { VariantInit(this); }
    OleVariant(const OleVariant&) = delete;
    OleVariant& operator=(const OleVariant&) = delete;
    ~OleVariant() { VariantClear(this); }
};

}  // namespace winplat
