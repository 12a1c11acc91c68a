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
#include "framework/afx.h"

void FillUnavailable(const char* entryPoint, ApiErrorRecord* err);

// What every reference is, whatever its entry point's signature: a name and
// the address looked up for it.
class EntryPointRef {
public:
    explicit constexpr EntryPointRef(const char* name) : m_name(name) {}

    const char* Name() const { return m_name; }
    explicit operator bool() const { return m_address != nullptr; }
    void Set(FARPROC address)
    {
        // Through the generic function type, as looked-up addresses must be.
        m_address = reinterpret_cast<void (*)()>(address);
    }
    void Clear() { m_address = nullptr; }

protected:
    void (*m_address)() = nullptr;

private:
    const char* m_name;
};

template <class Function>
class EntryPoint;

template <class... Args>
class EntryPoint<std::int32_t(ENGSIM_CALL*)(Args...)> : public EntryPointRef {
public:
    using Function = std::int32_t(ENGSIM_CALL*)(Args...);
    using EntryPointRef::EntryPointRef;

    std::int32_t operator()(Args... args) const
    {
        if (m_address) return reinterpret_cast<Function>(m_address)(args...);
        using Last = std::tuple_element_t<sizeof...(Args) - 1, std::tuple<Args...>>;
        if constexpr (std::is_same_v<Last, ApiErrorRecord*>)
            FillUnavailable(Name(), std::get<sizeof...(Args) - 1>(std::tie(args...)));
        return 0;
    }
};

// The inline namespace keeps these names apart from the libraries' own
// exported symbols of the same spelling, while calls read as plain names.
inline namespace entry_points {
#define RETUNE_ENTRY_POINT(name) extern EntryPoint<PFN_##name> name;
ENGSIM_DMCLIENT_ENTRY_POINTS(RETUNE_ENTRY_POINT)
ENGSIM_PDLCSAPI_ENTRY_POINTS(RETUNE_ENTRY_POINT)
#undef RETUNE_ENTRY_POINT

// Each library's references, in the order they are looked up.
#define RETUNE_ENTRY_POINT_REF(name) &name,
inline EntryPointRef* const kDmClientEntryPoints[] = {ENGSIM_DMCLIENT_ENTRY_POINTS(RETUNE_ENTRY_POINT_REF)};
inline EntryPointRef* const kPdlcsApiEntryPoints[] = {ENGSIM_PDLCSAPI_ENTRY_POINTS(RETUNE_ENTRY_POINT_REF)};
#undef RETUNE_ENTRY_POINT_REF
}  // namespace entry_points

// Writes the diagnostic line of a failed call to standard error:
// "Error in <call>: E1= 0x%08lx ; E2= 0x%08lx ; <error text>".
void ComposeDiagnostic(const char* call, const ApiErrorRecord& err);

// The record's error text, read no further than its field.
std::string ErrorText(const ApiErrorRecord& err);
