// What only the Win32 realisation has: the system's own objects behind the
// controls, as assistive technology and the test module reach them.
#include <windows.h>

#include <gtest/gtest-spi.h>
#include <oleacc.h>

#include <string>

#include "framework/win/window.h"
#include "testdialog.h"

namespace {

HWND Handle(const CDialog& dialog, int id)
{
    const afx::DialogWindow* window = afx::DialogOf(dialog);
    const afx::Window* control = window ? window->FindControl(id) : nullptr;
    return control ? control->Handle() : nullptr;
}

std::wstring NameOf(IAccessible* accessible)
{
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    std::wstring text;
    if (accessible->get_accName(self, &name) == S_OK && name) text.assign(name, SysStringLen(name));
    SysFreeString(name);
    return text;
}

IUnknown* Identity(IUnknown* object)
{
    IUnknown* identity = nullptr;
    if (FAILED(object->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&identity)))) return nullptr;
    identity->Release();  // still held by object
    return identity;
}

}  // namespace

// Whatever interface of a control's object a screen reader starts from, it
// reaches the same object, named by its label.
TEST_F(DialogTest, EveryInterfaceOfANamedControlLeadsToItsName)
{
    IAccessible* accessible = nullptr;
    ASSERT_HRESULT_SUCCEEDED(AccessibleObjectFromWindow(Handle(*dialog, IDC_PROGRESS), static_cast<DWORD>(OBJID_CLIENT),
                                                        __uuidof(IAccessible), reinterpret_cast<void**>(&accessible)));
    EXPECT_EQ(NameOf(accessible), L"Progress1");
    const IID others[] = {__uuidof(IEnumVARIANT), __uuidof(IOleWindow), __uuidof(IDispatch)};
    int reached = 0;
    for (const IID& iid : others) {
        IUnknown* other = nullptr;
        if (FAILED(accessible->QueryInterface(iid, reinterpret_cast<void**>(&other)))) continue;
        ++reached;
        EXPECT_EQ(Identity(other), Identity(accessible));
        IAccessible* back = nullptr;
        ASSERT_HRESULT_SUCCEEDED(other->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&back)));
        EXPECT_EQ(NameOf(back), L"Progress1");
        back->Release();
        other->Release();
    }
    EXPECT_GT(reached, 1);  // more than IDispatch: a list's items, its window
    accessible->Release();
}

// A list that does not redraw shows the user nothing, whatever it holds.
TEST_F(DialogTest, ShownItemsFailsForAListThatDoesNotRedraw)
{
    dialog->m_lbSorted.AddString("a");
    afxtest::ProcessEvents();
    EXPECT_EQ(ui->ShownItems(IDC_SORTED_LIST), std::vector<std::string>{"a"});
    SendMessageA(Handle(*dialog, IDC_SORTED_LIST), WM_SETREDRAW, FALSE, 0);
    EXPECT_NONFATAL_FAILURE(ui->ShownItems(IDC_SORTED_LIST), "draws nothing");
    SendMessageA(Handle(*dialog, IDC_SORTED_LIST), WM_SETREDRAW, TRUE, 0);
}
