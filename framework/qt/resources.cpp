// The registries of resources by number. They are filled during static
// initialisation, so each lives in a function and is never destroyed.
#include <map>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QPixmap>

#include "framework/afxres.h"
#include "framework/qt/platform.h"
#include "framework/qt/text.h"

namespace {

struct IconResource {
    const char* const* xpm;
    std::optional<QPixmap> pixmap;  // made once Qt runs
};

struct Registry {
    std::map<UINT, DialogTemplate> dialogs;
    std::map<UINT, std::vector<BYTE>> dialogInits;
    std::map<UINT, IconResource> icons;  // nodes never move: their addresses are the handles
    std::optional<VersionInfo> version;
};

Registry& Resources()
{
    static Registry* const registry = new Registry;
    return *registry;
}

}  // namespace

namespace afx {

void ApplyVersion()
{
    const std::optional<VersionInfo>& version = Resources().version;
    if (!version)
        return;
    if (version->productName)
        QCoreApplication::setApplicationName(afx::DecodeBytes(version->productName));
    if (version->productVersionText)
        QCoreApplication::setApplicationVersion(afx::DecodeBytes(version->productVersionText));
}

}  // namespace afx

void AfxRegisterDialog(UINT id, const DialogTemplate& dialog)
{
    Resources().dialogs.insert_or_assign(id, dialog);
}

void AfxRegisterDialogInit(UINT id, std::span<const BYTE> data)
{
    Resources().dialogInits.insert_or_assign(id, std::vector<BYTE>(data.begin(), data.end()));
}

void AfxRegisterIcon(UINT id, const char* const* xpm)
{
    Resources().icons.insert_or_assign(id, IconResource{xpm, std::nullopt});
}

void AfxRegisterVersion(const VersionInfo& version)
{
    Resources().version = version;
    if (QCoreApplication::instance())
        afx::ApplyVersion();
}

const DialogTemplate* AfxFindDialog(UINT id)
{
    const auto found = Resources().dialogs.find(id);
    return found == Resources().dialogs.end() ? nullptr : &found->second;
}

std::span<const BYTE> AfxFindDialogInit(UINT id)
{
    const auto found = Resources().dialogInits.find(id);
    if (found == Resources().dialogInits.end())
        return {};
    return found->second;
}

const VersionInfo* AfxFindVersion()
{
    const std::optional<VersionInfo>& version = Resources().version;
    return version ? &*version : nullptr;
}

namespace afx {

HICON FindIcon(UINT id)
{
    const auto found = Resources().icons.find(id);
    if (found == Resources().icons.end())
        return nullptr;
    return reinterpret_cast<HICON>(&found->second);
}

const QPixmap* IconPixmap(HICON icon)
{
    if (!icon || !QCoreApplication::instance())
        return nullptr;
    auto* resource = reinterpret_cast<IconResource*>(icon);
    if (!resource->pixmap)
        resource->pixmap.emplace(resource->xpm);
    return &*resource->pixmap;
}

}  // namespace afx
