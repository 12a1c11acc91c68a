// The engineering system's entry points as Retune calls them. Each reference
// is named after its entry point; a reference that is empty (its library was
// not loaded, has been freed, or lacks the name) fails like a failed call
// instead of leading nowhere.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>

#include "engsim/include/engsim_abi.h"
#include "framework/afxwin.h"

void FillUnavailable(const char* entryPoint, ApiErrorRecord* err);

template <class Function>
class EntryPoint;

template <class... Args>
class EntryPoint<std::int32_t(ENGSIM_CALL*)(Args...)> {
public:
    using Function = std::int32_t(ENGSIM_CALL*)(Args...);

    explicit constexpr EntryPoint(const char* name) : m_name(name) {}

    const char* Name() const { return m_name; }
    explicit operator bool() const { return m_function != nullptr; }
    void Set(FARPROC address)
    {
        // Through the generic function type, as looked-up addresses must be.
        m_function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
    }
    void Clear() { m_function = nullptr; }

    std::int32_t operator()(Args... args) const
    {
        if (m_function)
            return m_function(args...);
        using Last = std::tuple_element_t<sizeof...(Args) - 1, std::tuple<Args...>>;
        if constexpr (std::is_same_v<Last, ApiErrorRecord*>)
            FillUnavailable(m_name, std::get<sizeof...(Args) - 1>(std::tie(args...)));
        return 0;
    }

private:
    const char* m_name;
    Function m_function = nullptr;
};

// The inline namespace keeps these names apart from the libraries' own
// exported symbols of the same spelling, while calls read as plain names.
inline namespace entry_points {
// dmclient.dll
extern EntryPoint<PFN_DMConnectA> DMConnectA;
extern EntryPoint<PFN_DMEnumOpenedProjectsA> DMEnumOpenedProjectsA;
extern EntryPoint<PFN_DMDisConnectA> DMDisConnectA;
// pdlcsapi.dll
extern EntryPoint<PFN_PDLCSGetOleAppPtr> PDLCSGetOleAppPtr;
extern EntryPoint<PFN_PDLCSDelOleAppPtr> PDLCSDelOleAppPtr;
extern EntryPoint<PFN_PDLCSOpenEx> PDLCSOpenEx;
extern EntryPoint<PFN_PDLCSSetPropertyEx> PDLCSSetPropertyEx;
extern EntryPoint<PFN_PDLCSGetPropertyEx> PDLCSGetPropertyEx;
extern EntryPoint<PFN_PDLCSSave> PDLCSSave;
extern EntryPoint<PFN_PDLCSClose> PDLCSClose;
extern EntryPoint<PFN_PDLCSSaveAs> PDLCSSaveAs;
extern EntryPoint<PFN_PDLCSEnumObjList> PDLCSEnumObjList;
extern EntryPoint<PFN_PDLCSEnumProperty> PDLCSEnumProperty;
extern EntryPoint<PFN_PDLCSEnumPropertyEx> PDLCSEnumPropertyEx;
extern EntryPoint<PFN_PDLCSGetLink> PDLCSGetLink;
extern EntryPoint<PFN_PDLCSSetLink> PDLCSSetLink;
}  // namespace entry_points

// Writes the diagnostic line of a failed call to standard error:
// "Error in <call>: E1= 0x%08lx ; E2= 0x%08lx ; <error text>".
void ComposeDiagnostic(const char* call, const ApiErrorRecord& err);

// The record's error text, read no further than its field.
std::string ErrorText(const ApiErrorRecord& err);
