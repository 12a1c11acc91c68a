// Names for assistive technology. The system names a list, a drop-down list,
// an edit field or a progress bar by the static text just before it in the
// window order; a template need not be in that order, so each such control
// answers the system's question (WM_GETOBJECT) with the system's own object
// for it, named by its label as the layout shows it.
#include <string>
#include <unordered_map>
#include <utility>

#include "framework/labels.h"
#include "framework/win/platform.h"
#include "framework/win/window.h"

#include <oleacc.h>

namespace {

// The system's object for the control, with another name; it answers all
// else. COM asks that every interface of an object lead back to the same
// object: those of the system's object it passes on (a list's items, the
// window) are its own, forwarding in turn, and it offers no other.
class NamedAccessible final : public IAccessible, public IEnumVARIANT, public IOleWindow {
public:
    NamedAccessible(IAccessible* standard, std::wstring name) : m_standard(standard), m_name(std::move(name))
    {
        m_standard->QueryInterface(__uuidof(IEnumVARIANT), reinterpret_cast<void**>(&m_items));
        m_standard->QueryInterface(__uuidof(IOleWindow), reinterpret_cast<void**>(&m_window));
    }
    NamedAccessible(const NamedAccessible&) = delete;
    NamedAccessible& operator=(const NamedAccessible&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible))
            *object = static_cast<IAccessible*>(this);
        else if (iid == __uuidof(IEnumVARIANT) && m_items)
            *object = static_cast<IEnumVARIANT*>(this);
        else if (iid == __uuidof(IOleWindow) && m_window)
            *object = static_cast<IOleWindow*>(this);
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const auto left = static_cast<ULONG>(InterlockedDecrement(&m_references));
        if (left == 0) delete this;
        return left;
    }

    // IEnumVARIANT: the control's children, as the system's object counts them.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* children, ULONG* fetched) override
    {
        return m_items->Next(count, children, fetched);
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override { return m_items->Skip(count); }
    HRESULT STDMETHODCALLTYPE Reset() override { return m_items->Reset(); }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) override { return m_items->Clone(copy); }

    // IOleWindow: the control's window.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override { return m_window->GetWindow(window); }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) override
    {
        return m_window->ContextSensitiveHelp(enter);
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) return m_standard->get_accName(child, name);
        if (!name) return E_POINTER;
        *name = SysAllocStringLen(m_name.data(), static_cast<UINT>(m_name.size()));
        return *name ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return m_standard->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return m_standard->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override
    {
        return m_standard->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* badArgument) override
    {
        return m_standard->Invoke(id, iid, locale, flags, parameters, result, exception, badArgument);
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return m_standard->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override { return m_standard->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override
    {
        return m_standard->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        return m_standard->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override
    {
        return m_standard->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        return m_standard->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return m_standard->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        return m_standard->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override
    {
        return m_standard->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return m_standard->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return m_standard->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override
    {
        return m_standard->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return m_standard->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override
    {
        return m_standard->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override
    {
        return m_standard->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override
    {
        return m_standard->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override
    {
        return m_standard->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        return m_standard->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override
    {
        return m_standard->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return m_standard->put_accValue(child, value);
    }

private:
    ~NamedAccessible()
    {
        if (m_window) m_window->Release();
        if (m_items) m_items->Release();
        m_standard->Release();
    }

    IAccessible* m_standard;
    IEnumVARIANT* m_items = nullptr;  // the standard object's, when it has them
    IOleWindow* m_window = nullptr;
    std::wstring m_name;
    LONG m_references = 1;
};

// Each named control's own procedure and its name. Kept here rather than as
// window properties: under Wine every property lookup is a round trip to its
// server, and the procedure sees every message the control gets.
struct Named {
    WNDPROC own;
    std::wstring name;
};
std::unordered_map<HWND, Named> g_named;

// Replaces the control's procedure the classic way: the common controls'
// subclassing looks up a window property on every message.
LRESULT CALLBACK NamedProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto found = g_named.find(hwnd);
    if (found == g_named.end()) return DefWindowProcA(hwnd, message, wParam, lParam);
    const WNDPROC own = found->second.own;
    if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT) {
        // The object goes to the asker through COM.
        static thread_local const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        (void)com;
        IAccessible* standard = nullptr;
        if (SUCCEEDED(CreateStdAccessibleObject(hwnd, OBJID_CLIENT, __uuidof(IAccessible),
                                                reinterpret_cast<void**>(&standard)))) {
            auto* named = new NamedAccessible(standard, found->second.name);
            const LRESULT result = LresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(named));
            named->Release();
            return result;
        }
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        g_named.erase(found);
    }
    return CallWindowProcA(own, hwnd, message, wParam, lParam);
}

// As the system reads a label: '&' marks the next letter, "&&" is one '&'.
std::wstring WithoutMnemonic(const std::wstring& text)
{
    std::wstring name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'&')
            name += text[i];
        else if (i + 1 < text.size() && text[i + 1] == L'&')
            name += text[++i];
    }
    return name;
}

}  // namespace

namespace afx {

void NameByLabels(const DialogTemplate& dialog, std::span<const HWND> controls)
{
    for (std::size_t i = 0; i < dialog.items.size() && i < controls.size(); ++i) {
        const DialogItemTemplate& item = dialog.items[i];
        if (!NeedsLabel(item.kind)) continue;
        const DialogItemTemplate* label = LabelOf(dialog.items, item);
        const char* text = label ? label->text : item.text;
        if (!text) continue;
        const auto own = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(controls[i], GWLP_WNDPROC));
        g_named[controls[i]] = Named{own, WithoutMnemonic(Widen(text))};
        SetWindowLongPtrA(controls[i], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NamedProcedure));
    }
}

}  // namespace afx
