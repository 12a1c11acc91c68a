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

// Whether a library keeps the calling convention that the ABI header
// declares. Where conventions differ, a library built with another one would
// break Retune's stack at every call: the first call into a library that was
// just looked up is a checked one, and so is every call into a library that
// failed the check.
struct CallingConvention {
    enum State { kUnknown, kKept, kOther };
    State state = kUnknown;
};
inline CallingConvention g_dmClientConvention;
inline CallingConvention g_pdlcsApiConvention;

// What every reference is, whatever its entry point's signature: a name, the
// address looked up for it and its library's calling convention.
class EntryPointRef {
public:
    constexpr EntryPointRef(const char* name, CallingConvention& convention) : m_convention(&convention), m_name(name)
    {}

    const char* Name() const { return m_name; }
    explicit operator bool() const { return m_address != nullptr; }
    void Set(FARPROC address)
    {
        // Through the generic function type, as looked-up addresses must be.
        m_address = reinterpret_cast<void (*)()>(address);
        m_convention->state = CallingConvention::kUnknown;  // a library loaded anew
    }
    void Clear() { m_address = nullptr; }

protected:
    void (*m_address)() = nullptr;
    CallingConvention* m_convention;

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
        if (!m_address) {
            using Last = std::tuple_element_t<sizeof...(Args) - 1, std::tuple<Args...>>;
            if constexpr (std::is_same_v<Last, ApiErrorRecord*>)
                FillUnavailable(Name(), std::get<sizeof...(Args) - 1>(std::tie(args...)));
            return 0;
        }
        if constexpr (kAfxConventionsDiffer) {
            if (m_convention->state != CallingConvention::kKept) return CallChecked(args...);
        }
        return reinterpret_cast<Function>(m_address)(args...);
    }

private:
    template <class Arg>
    static std::uint32_t Word(Arg arg)
    {
        static_assert(sizeof(Arg) == sizeof(std::uint32_t), "every argument is one 32-bit word");
        if constexpr (std::is_integral_v<Arg>)
            return static_cast<std::uint32_t>(arg);
        else
            return reinterpret_cast<std::uintptr_t>(arg);
    }

    std::int32_t CallChecked(Args... args) const
    {
        const std::uint32_t words[] = {Word(args)...};
        BOOL kept = FALSE;
        const std::int32_t result =
            AfxCallStdcallChecked(reinterpret_cast<FARPROC>(m_address), words, sizeof...(Args), &kept);
        if (m_convention->state == CallingConvention::kUnknown)
            m_convention->state = kept ? CallingConvention::kKept : CallingConvention::kOther;
        return result;
    }
};

// The inline namespace keeps these names apart from the libraries' own
// exported symbols of the same spelling, while calls read as plain names.
inline namespace entry_points {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the name is declared, not used
#define RETUNE_ENTRY_POINT(name) extern EntryPoint<PFN_##name> name;
ENGSIM_DMCLIENT_ENTRY_POINTS(RETUNE_ENTRY_POINT)
ENGSIM_PDLCSAPI_ENTRY_POINTS(RETUNE_ENTRY_POINT)
#undef RETUNE_ENTRY_POINT

// Each library's references, in the order they are looked up.
// NOLINTNEXTLINE(bugprone-macro-parentheses): the name is an entry point's
#define RETUNE_ENTRY_POINT_REF(name) &name,
inline EntryPointRef* const kDmClientEntryPoints[] = {ENGSIM_DMCLIENT_ENTRY_POINTS(RETUNE_ENTRY_POINT_REF)};
inline EntryPointRef* const kPdlcsApiEntryPoints[] = {ENGSIM_PDLCSAPI_ENTRY_POINTS(RETUNE_ENTRY_POINT_REF)};
#undef RETUNE_ENTRY_POINT_REF
}  // namespace entry_points

// Makes a call with an error record that is all zeros: the entry point's
// arguments but the record. When it fails, `failed(name, record)` is told, the entry
// point's name written once, by the reference itself.
template <class Function, class Failed, class... Args>
bool CallEntryPoint(const EntryPoint<Function>& entryPoint, Failed&& failed, Args... args)
{
    // Zero before every call, and kept so: a call fills it only when it
    // fails, and it is zeroed again after each failure, not before each of
    // the hundreds of thousands of calls a walk makes.
    thread_local ApiErrorRecord err{};
    if (entryPoint(args..., &err)) return true;
    const ApiErrorRecord told = err;
    err = {};
    failed(entryPoint.Name(), told);
    return false;
}

// The listing calls' callback: each name given is kept in the
// std::vector<std::string> passed as the user value.
std::int32_t ENGSIM_CALL CollectName(const char* name, void* names);

// Writes the diagnostic line of a failed call to standard error:
// "Error in <call>: E1= 0x%08lx ; E2= 0x%08lx ; <error text>".
void ComposeDiagnostic(const char* call, const ApiErrorRecord& err);

// The record's error text, read no further than its field.
std::string ErrorText(const ApiErrorRecord& err);
