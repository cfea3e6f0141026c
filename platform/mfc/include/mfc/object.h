// The root of the control's class library: CObject with run-time class information, and
// CCmdTarget, the reference-counted base of every COM object a module hands out.
//
// A CCmdTarget starts with one reference, owned by its creator (a class factory hands that one
// over after its first QueryInterface). ExternalRelease deletes the object when the count reaches
// zero. While it lives, the object counts as alive for its module's DllCanUnloadNow.
#pragma once

#include <atomic>

#include "win/com.h"

class CObject;

// What DECLARE_DYNCREATE gives a class: its name, its base and a creator.
struct CRuntimeClass {
    const char* m_lpszClassName;
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    // A new object of the class, or null when the class is not creatable.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const {
        for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
            if (c == base) return true;
        return false;
    }
};

#define RUNTIME_CLASS(class_name) (&class_name::classInfo)

#define DECLARE_DYNAMIC(class_name)                 \
public:                                             \
    static const CRuntimeClass classInfo;           \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define IMPLEMENT_DYNAMIC(class_name, base_name)                                            \
    const CRuntimeClass class_name::classInfo{#class_name, nullptr, RUNTIME_CLASS(base_name)}; \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::classInfo; }

#define IMPLEMENT_DYNCREATE(class_name, base_name)                                        \
    CObject* class_name::CreateObject() { return new class_name; }                        \
    const CRuntimeClass class_name::classInfo{#class_name, &class_name::CreateObject,     \
                                              RUNTIME_CLASS(base_name)};                  \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::classInfo; }

class CObject {
public:
    static const CRuntimeClass classInfo;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

class CCmdTarget : public CObject {
public:
    static const CRuntimeClass classInfo;
    const CRuntimeClass* GetRuntimeClass() const override;

    CCmdTarget();
    ~CCmdTarget() override;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    ULONG ExternalAddRef();
    ULONG ExternalRelease();
    HRESULT ExternalQueryInterface(REFIID iid, void** ppv);

    // The object's IUnknown (its identity).
    virtual IUnknown* GetControllingUnknown() = 0;
    // The interface for iid, without a reference, or null. The base answers nothing.
    virtual void* GetInterface(REFIID iid);
    // Runs when the last reference goes; deletes the object.
    virtual void OnFinalRelease();

private:
    std::atomic<ULONG> m_dwRef{1};
};
