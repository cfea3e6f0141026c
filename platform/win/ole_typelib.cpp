// Type libraries read from the data a module exports (win/typelib_data.h). The tables are copied
// into the library object, so the module is closed again right after reading and a type info
// stays valid however long a caller keeps it.
#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "win/ole_ptr.h"
#include "win/oleauto.h"
#include "win/typelib_data.h"

namespace {

struct ParamRec {
    std::string name;  // empty: unnamed
    VARTYPE vt;
    USHORT flags;
};
// Nothing forbids several entries with one memid, such as the get and put of a property. Lookups
// by memid or by name take the first in table order.
struct FuncRec {
    std::string name;
    MEMBERID memid;
    INVOKEKIND invkind;
    VARTYPE result;
    std::vector<ParamRec> params;
    std::string help;
    DWORD help_context;
};
struct VarRec {
    std::string name;
    MEMBERID memid;
    VARTYPE vt;
    WORD flags;
    std::string help;
    DWORD help_context;
};
struct TypeRec {
    TYPEKIND kind;
    GUID guid;
    std::string name;
    std::string help;
    DWORD help_context;
    WORD flags;
    WORD major;
    WORD minor;
    std::vector<FuncRec> funcs;
    std::vector<VarRec> vars;
    std::vector<TYPELIB_IMPL_DATA> impls;
};
struct LibRec {
    GUID libid;
    WORD major;
    WORD minor;
    LCID lcid;
    SYSKIND syskind;
    WORD flags;
    std::string name;
    std::string help;
    std::string help_file;
    DWORD help_context;
    std::vector<TypeRec> types;
};

// A std::string must not be built from a null pointer, so an absent text becomes an empty one.
std::string text_of(const char* s) { return s ? s : ""; }

// A null out means the caller does not want this text, and counts as success. Otherwise the caller
// owns the new BSTR, and a null result is reported as out of memory.
HRESULT put_text(BSTR* out, const std::string& text) {
    if (!out) return S_OK;
    *out = winplat::bstr_from_utf8(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Copies the exported tables; false when they are inconsistent (a count without its array, a
// type or member without a name).
bool copy_data(const TYPELIB_DATA& d, LibRec* out) {
    if (d.type_count && !d.types) return false;
    // Built as a local and moved to out only at the end, so rejected tables leave *out as it was.
    // The initializer is positional and must follow the field order of LibRec.
    LibRec lib{d.libid, d.major, d.minor, d.lcid, d.syskind, d.lib_flags, text_of(d.name),
               text_of(d.help_string), text_of(d.help_file), d.help_context, {}};
    if (lib.name.empty()) return false;
    for (UINT t = 0; t < d.type_count; ++t) {
        const TYPELIB_TYPE_DATA& td = d.types[t];
        // Null names are refused because TypeRec builds its string from td.name directly, and each
        // count is checked against its array before the loops index it.
        if (!td.name || (td.func_count && !td.funcs) || (td.var_count && !td.vars) ||
            (td.impl_count && !td.impls))
            return false;
        TypeRec type{td.kind, td.guid, td.name, text_of(td.help_string), td.help_context,
                     td.type_flags, td.major, td.minor, {}, {}, {}};
        for (UINT f = 0; f < td.func_count; ++f) {
            const TYPELIB_FUNC_DATA& fd = td.funcs[f];
            if (!fd.name || (fd.param_count && !fd.params)) return false;
            FuncRec func{fd.name, fd.memid, fd.invkind, fd.result, {}, text_of(fd.help_string),
                         fd.help_context};
            // Unlike the names of types and members, a parameter name may be null; it is stored as
            // empty, which GetNames and GetIDsOfNames test for.
            for (UINT p = 0; p < fd.param_count; ++p)
                func.params.push_back({text_of(fd.params[p].name), fd.params[p].vt,
                                       fd.params[p].flags});
            type.funcs.push_back(std::move(func));
        }
        for (UINT v = 0; v < td.var_count; ++v) {
            const TYPELIB_VAR_DATA& vd = td.vars[v];
            if (!vd.name) return false;
            type.vars.push_back({vd.name, vd.memid, vd.vt, vd.flags, text_of(vd.help_string),
                                 vd.help_context});
        }
        type.impls.assign(td.impls, td.impls + td.impl_count);
        lib.types.push_back(std::move(type));
    }
    *out = std::move(lib);
    return true;
}

// The IUnknown of an object that serves one interface and frees itself with its last reference.
template <class Interface, const IID& InterfaceId>
class SingleInterface : public Interface {
public:
    // Both accepted ids give the same pointer, so the object has one COM identity. Success adds a
    // reference that the caller must release; an unsupported id clears *ppv.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == InterfaceId) {
            *ppv = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the object may be gone after the delete. The atomic
        // decrement lets just one thread see 0, and the virtual destructor makes the delete reach
        // the derived class.
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

protected:
    virtual ~SingleInterface() = default;

private:
    // Starts at 1: the creator owns the first reference, so GetTypeInfo and LoadTypeLib hand out
    // new objects without a further AddRef.
    std::atomic<ULONG> refs_{1};
};

class TypeLib;

// A view of one type, found by index in its library's tables. Its reference keeps the library
// alive after the caller has released it; the library keeps no pointer to its type infos, so no
// reference cycle forms.
class TypeInfo final : public SingleInterface<ITypeInfo, IID_ITypeInfo> {
public:
    TypeInfo(TypeLib* lib, UINT index);

    HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** attr) override;
    HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** desc) override;
    HRESULT STDMETHODCALLTYPE GetVarDesc(UINT index, VARDESC** desc) override;
    HRESULT STDMETHODCALLTYPE GetNames(MEMBERID memid, BSTR* names, UINT max,
                                       UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE* ref) override;
    HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT* flags) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override;
    HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc,
                                               DWORD* help_context, BSTR* help_file) override;
    HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** lib, UINT* index) override;
    void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }
    // Undoes the two allocations of GetFuncDesc: the parameter array goes first, while desc can
    // still be read. The array is null for a function without parameters, which delete[] accepts.
    void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* desc) override {
        if (!desc) return;
        delete[] desc->lprgelemdescParam;
        delete desc;
    }
    void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC* desc) override { delete desc; }

private:
    ~TypeInfo() override;
    const TypeRec& type() const;

    TypeLib* lib_;  // one reference held
    UINT index_;
};

// Serves the copied tables. Nothing writes data_ after construction, so references into it, such
// as the one TypeInfo::type() returns, hold for as long as the library lives.
class TypeLib final : public SingleInterface<ITypeLib, IID_ITypeLib> {
public:
    explicit TypeLib(LibRec data) : data_(std::move(data)) {}
    const LibRec& data() const { return data_; }

    UINT STDMETHODCALLTYPE GetTypeInfoCount() override {
        return static_cast<UINT>(data_.types.size());
    }
    // Makes a new object on each call, so two requests for one index give different pointers. The
    // range check here is what lets TypeInfo::type() index the table without one.
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo** info) override {
        if (!info) return E_INVALIDARG;
        *info = nullptr;
        if (index >= data_.types.size()) return TYPE_E_ELEMENTNOTFOUND;
        *info = new TypeInfo(this, index);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT index, TYPEKIND* kind) override {
        if (!kind) return E_INVALIDARG;
        if (index >= data_.types.size()) return TYPE_E_ELEMENTNOTFOUND;
        *kind = data_.types[index].kind;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override {
        if (!info) return E_INVALIDARG;
        *info = nullptr;
        for (UINT i = 0; i < data_.types.size(); ++i)
            if (data_.types[i].guid == guid) return GetTypeInfo(i, info);
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** attr) override {
        if (!attr) return E_INVALIDARG;
        *attr = new TLIBATTR{data_.libid, data_.lcid, data_.syskind, data_.major, data_.minor,
                             data_.flags};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDocumentation(INT index, BSTR* name, BSTR* doc,
                                               DWORD* help_context, BSTR* help_file) override {
        const std::string* n;
        const std::string* h;
        DWORD ctx;
        // The index -1 means the library itself. Other negative values must fail the index >= 0
        // test before the cast to size_t, which would turn -2 into a huge number.
        if (index == -1) {
            n = &data_.name;
            h = &data_.help;
            ctx = data_.help_context;
        } else if (index >= 0 && static_cast<std::size_t>(index) < data_.types.size()) {
            n = &data_.types[index].name;
            h = &data_.types[index].help;
            ctx = data_.types[index].help_context;
        } else {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        return fill_documentation(*n, *h, ctx, name, doc, help_context, help_file);
    }
    void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }

    // Shared by the library and its type infos, because types and members report the library's
    // help file as their own.
    HRESULT fill_documentation(const std::string& n, const std::string& h, DWORD ctx, BSTR* name,
                               BSTR* doc, DWORD* help_context, BSTR* help_file) {
        // Clearing the outputs first lets the failure branch free each one without knowing how far
        // the calls got, since SysFreeString accepts null. If name was made and doc failed, name
        // is freed and the outputs all end up null.
        if (name) *name = nullptr;
        if (doc) *doc = nullptr;
        if (help_file) *help_file = nullptr;
        HRESULT hr = put_text(name, n);
        if (SUCCEEDED(hr)) hr = put_text(doc, h);
        if (SUCCEEDED(hr)) hr = put_text(help_file, data_.help_file);
        if (FAILED(hr)) {
            if (name) SysFreeString(*name), *name = nullptr;
            if (doc) SysFreeString(*doc), *doc = nullptr;
            if (help_file) SysFreeString(*help_file), *help_file = nullptr;
            return hr;
        }
        if (help_context) *help_context = ctx;
        return S_OK;
    }

private:
    ~TypeLib() override = default;
    LibRec data_;
};

TypeInfo::TypeInfo(TypeLib* lib, UINT index) : lib_(lib), index_(index) { lib_->AddRef(); }
TypeInfo::~TypeInfo() { lib_->Release(); }
const TypeRec& TypeInfo::type() const { return lib_->data().types[index_]; }

HRESULT TypeInfo::GetTypeAttr(TYPEATTR** attr) {
    if (!attr) return E_INVALIDARG;
    const TypeRec& t = type();
    *attr = new TYPEATTR{t.guid,
                         lib_->data().lcid,
                         MEMBERID_NIL,
                         MEMBERID_NIL,
                         t.kind,
                         static_cast<WORD>(t.funcs.size()),
                         static_cast<WORD>(t.vars.size()),
                         static_cast<WORD>(t.impls.size()),
                         t.flags,
                         t.major,
                         t.minor};
    return S_OK;
}

HRESULT TypeInfo::GetFuncDesc(UINT index, FUNCDESC** desc) {
    if (!desc) return E_INVALIDARG;
    *desc = nullptr;
    const TypeRec& t = type();
    if (index >= t.funcs.size()) return TYPE_E_ELEMENTNOTFOUND;
    const FuncRec& f = t.funcs[index];
    // Held by a unique_ptr until it is complete, so the descriptor is freed if allocating the
    // parameter array throws.
    auto d = std::make_unique<FUNCDESC>();
    d->memid = f.memid;
    d->funckind = t.kind == TKIND_DISPATCH ? FUNC_DISPATCH : FUNC_PUREVIRTUAL;
    d->invkind = f.invkind;
    d->cParams = static_cast<SHORT>(f.params.size());
    d->cParamsOpt = 0;
    d->elemdescFunc = ELEMDESC{{f.result}, {PARAMFLAG_NONE}};
    d->wFuncFlags = 0;
    d->lprgelemdescParam = f.params.empty() ? nullptr : new ELEMDESC[f.params.size()];
    for (std::size_t i = 0; i < f.params.size(); ++i)
        d->lprgelemdescParam[i] = ELEMDESC{{f.params[i].vt}, {f.params[i].flags}};
    *desc = d.release();
    return S_OK;
}

HRESULT TypeInfo::GetVarDesc(UINT index, VARDESC** desc) {
    if (!desc) return E_INVALIDARG;
    *desc = nullptr;
    const TypeRec& t = type();
    if (index >= t.vars.size()) return TYPE_E_ELEMENTNOTFOUND;
    const VarRec& v = t.vars[index];
    *desc = new VARDESC{v.memid, t.kind == TKIND_DISPATCH ? VAR_DISPATCH : VAR_PERINSTANCE,
                        ELEMDESC{{v.vt}, {PARAMFLAG_NONE}}, v.flags};
    return S_OK;
}

HRESULT TypeInfo::GetNames(MEMBERID memid, BSTR* names, UINT max, UINT* count) {
    if (!names || !count) return E_INVALIDARG;
    *count = 0;
    const TypeRec& t = type();
    std::vector<const std::string*> found;
    for (const FuncRec& f : t.funcs) {
        if (f.memid != memid) continue;
        found.push_back(&f.name);
        for (const ParamRec& p : f.params) {
            // Stops at the first unnamed parameter so that each name keeps its position: names[1]
            // is parameter 0, names[2] is parameter 1. With the parameters a, unnamed, c the
            // result is the function's name and a.
            if (p.name.empty()) break;
            found.push_back(&p.name);
        }
        // One function is enough for a memid; going on would add the name again for the put that
        // shares a memid with its get.
        break;
    }
    if (found.empty())
        for (const VarRec& v : t.vars)
            if (v.memid == memid) found.push_back(&v.name);
    if (found.empty()) return TYPE_E_ELEMENTNOTFOUND;
    UINT n = 0;
    // max cuts the list short without an error: three names found with a max of 2 give two
    // strings, a *count of 2 and S_OK.
    for (; n < found.size() && n < max; ++n) {
        names[n] = winplat::bstr_from_utf8(*found[n]);
        if (!names[n]) {
            // A partial result is taken back: the strings made so far are freed, and *count is
            // still the 0 set on entry.
            for (UINT k = 0; k < n; ++k) SysFreeString(names[k]), names[k] = nullptr;
            return E_OUTOFMEMORY;
        }
    }
    *count = n;
    return S_OK;
}

HRESULT TypeInfo::GetRefTypeOfImplType(UINT index, HREFTYPE* ref) {
    if (!ref) return E_INVALIDARG;
    const TypeRec& t = type();
    if (index >= t.impls.size()) return TYPE_E_ELEMENTNOTFOUND;
    // A reference is simply the type's index in this library, which GetRefTypeInfo passes on to
    // GetTypeInfo. An interface whose GUID is not among the library's own types has no such index
    // and is reported as not found.
    const auto& types = lib_->data().types;
    for (UINT i = 0; i < types.size(); ++i)
        if (types[i].guid == t.impls[index].iid) {
            *ref = i;
            return S_OK;
        }
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT TypeInfo::GetImplTypeFlags(UINT index, INT* flags) {
    if (!flags) return E_INVALIDARG;
    const TypeRec& t = type();
    if (index >= t.impls.size()) return TYPE_E_ELEMENTNOTFOUND;
    *flags = t.impls[index].flags;
    return S_OK;
}

HRESULT TypeInfo::GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    // Preset so that a name that is not found, or not reached because the member is unknown,
    // leaves MEMBERID_NIL in its place.
    for (UINT i = 0; i < count; ++i) ids[i] = MEMBERID_NIL;
    const TypeRec& t = type();
    std::u16string_view member(names[0]);
    const FuncRec* func = nullptr;
    for (const FuncRec& f : t.funcs)
        if (winplat::same_member_name(member, f.name)) {
            func = &f;
            break;
        }
    if (!func) {
        for (const VarRec& v : t.vars)
            if (winplat::same_member_name(member, v.name)) {
                // Variables have no parameters, so any further name is unknown; ids[0] is filled
                // even then.
                ids[0] = v.memid;
                return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
            }
        return DISP_E_UNKNOWNNAME;
    }
    ids[0] = func->memid;
    HRESULT hr = S_OK;
    // The names after the first are parameters of func, and their ids are positions. The loop goes
    // on after a miss: for Open with the parameters path and mode, the names Open, mode, foo give
    // its memid, 1 and MEMBERID_NIL, with DISP_E_UNKNOWNNAME as the result.
    for (UINT i = 1; i < count; ++i) {
        bool hit = false;
        for (std::size_t p = 0; p < func->params.size(); ++p)
            if (!func->params[p].name.empty() && winplat::same_member_name(names[i], func->params[p].name)) {
                ids[i] = static_cast<MEMBERID>(p);
                hit = true;
                break;
            }
        if (!hit) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT TypeInfo::GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* help_context,
                                   BSTR* help_file) {
    const TypeRec& t = type();
    // MEMBERID_NIL asks for the type itself and is tested before any member. For other ids
    // functions are searched before variables, in the same order as in GetNames.
    if (memid == MEMBERID_NIL)
        return lib_->fill_documentation(t.name, t.help, t.help_context, name, doc, help_context,
                                        help_file);
    for (const FuncRec& f : t.funcs)
        if (f.memid == memid)
            return lib_->fill_documentation(f.name, f.help, f.help_context, name, doc,
                                            help_context, help_file);
    for (const VarRec& v : t.vars)
        if (v.memid == memid)
            return lib_->fill_documentation(v.name, v.help, v.help_context, name, doc,
                                            help_context, help_file);
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT TypeInfo::GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) {
    return lib_->GetTypeInfo(ref, info);
}

HRESULT TypeInfo::GetContainingTypeLib(ITypeLib** lib, UINT* index) {
    if (!lib) return E_INVALIDARG;
    // The caller gets a reference of its own, apart from the one this type info holds, and must
    // release it. The index is optional.
    lib_->AddRef();
    *lib = lib_;
    if (index) *index = index_;
    return S_OK;
}

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI LoadTypeLib(LPCOLESTR file, ITypeLib** lib) {
    if (!file || !lib) return E_INVALIDARG;
    *lib = nullptr;
    std::string path = winplat::Utf16ToUtf8(file);
    struct stat st;
    // A missing path or a folder is turned away here, before dlopen can run a module's
    // initializers.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return TYPE_E_CANTLOADLIBRARY;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return TYPE_E_CANTLOADLIBRARY;
    auto* data = static_cast<const TYPELIB_DATA*>(::dlsym(handle, TYPELIB_RESOURCE_SYMBOL));
    HRESULT hr = S_OK;
    LibRec rec;
    // The tables are walked only after magic and format have both matched. Each outcome is kept in
    // hr instead of returned, so that the single dlclose below serves them all; data points into
    // the module and must not be used after it.
    if (!data)
        hr = TYPE_E_CANTLOADLIBRARY;
    else if (data->magic != TYPELIB_DATA_MAGIC || data->format != TYPELIB_DATA_FORMAT)
        hr = TYPE_E_UNSUPFORMAT;
    else if (!copy_data(*data, &rec))
        hr = TYPE_E_INVDATAREAD;
    ::dlclose(handle);
    if (FAILED(hr)) return hr;
    *lib = new TypeLib(std::move(rec));
    return S_OK;
}
