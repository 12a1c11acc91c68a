// The registries of resources by number. They are filled during static
// initialisation, so each lives in a function and is never destroyed.
#include <map>
#include <optional>
#include <vector>

#include "framework/afxres.h"
#include "framework/resources.h"

namespace {

struct Registry {
    std::map<UINT, DialogTemplate> dialogs;
    std::map<UINT, std::vector<BYTE>> dialogInits;
    std::map<UINT, const char* const*> icons;
    std::optional<VersionInfo> version;
};

Registry& Resources()
{
    // Built on the first call, so a registration from another source file's static initialiser
    // finds it ready, whatever their order.
    static Registry* const registry = new Registry;
    return *registry;
}

}  // namespace

void AfxRegisterDialog(UINT id, const DialogTemplate& dialog)
{
    // Registering an id again overwrites the entry in place: a pointer from AfxFindDialog stays
    // valid but then shows the new template.
    Resources().dialogs.insert_or_assign(id, dialog);
}

void AfxRegisterDialogInit(UINT id, std::span<const BYTE> data)
{
    // The bytes are copied, so the caller's buffer may go; registering the id again invalidates
    // spans handed out earlier.
    Resources().dialogInits.insert_or_assign(id, std::vector<BYTE>(data.begin(), data.end()));
}

void AfxRegisterIcon(UINT id, const char* const* xpm)
{
    // Only the pointer is kept, so the image must live as long as it can be looked up.
    Resources().icons.insert_or_assign(id, xpm);
}

void AfxRegisterVersion(const VersionInfo& version)
{
    Resources().version = version;
    // Called after the record is stored, so that the answer can read it through AfxFindVersion.
    afx::VersionRegistered();
}

const DialogTemplate* AfxFindDialog(UINT id)
{
    const auto found = Resources().dialogs.find(id);
    return found == Resources().dialogs.end() ? nullptr : &found->second;
}

std::span<const BYTE> AfxFindDialogInit(UINT id)
{
    const auto found = Resources().dialogInits.find(id);
    if (found == Resources().dialogInits.end()) return {};
    return found->second;
}

const VersionInfo* AfxFindVersion()
{
    const std::optional<VersionInfo>& version = Resources().version;
    return version ? &*version : nullptr;
}

namespace afx {

std::vector<UINT> DialogIds()
{
    std::vector<UINT> ids;
    // A std::map iterates by key, so no sort is needed: 130 registered before 102 still comes out
    // second.
    for (const auto& [id, dialog] : Resources().dialogs) ids.push_back(id);
    return ids;
}

std::vector<UINT> IconIds()
{
    std::vector<UINT> ids;
    for (const auto& [id, xpm] : Resources().icons) ids.push_back(id);
    return ids;
}

const char* const* FindIconImage(UINT id)
{
    const auto found = Resources().icons.find(id);
    return found == Resources().icons.end() ? nullptr : found->second;
}

}  // namespace afx
