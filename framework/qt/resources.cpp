// Resources as Qt objects: the icons as pixmaps, the version record as the
// application's name and version.
#include <map>
#include <optional>

#include <QCoreApplication>
#include <QPixmap>

#include "framework/afxres.h"
#include "framework/qt/platform.h"
#include "framework/qt/text.h"
#include "framework/resources.h"

namespace {

struct IconResource {
    const char* const* xpm;
    std::optional<QPixmap> pixmap;  // made once Qt runs
};

// Nodes never move: their addresses are the handles.
std::map<UINT, IconResource>& Icons()
{
    static auto* const icons = new std::map<UINT, IconResource>;
    return *icons;
}

}  // namespace

namespace afx {

void ApplyVersion()
{
    const VersionInfo* version = AfxFindVersion();
    if (!version) return;
    if (version->productName) QCoreApplication::setApplicationName(afx::DecodeBytes(version->productName));
    if (version->productVersionText)
        QCoreApplication::setApplicationVersion(afx::DecodeBytes(version->productVersionText));
}

void VersionRegistered()
{
    if (QCoreApplication::instance()) ApplyVersion();
}

HICON FindIcon(UINT id)
{
    const char* const* xpm = FindIconImage(id);
    if (!xpm) return nullptr;
    IconResource& icon = Icons()[id];
    if (icon.xpm != xpm) icon = IconResource{xpm, std::nullopt};
    return reinterpret_cast<HICON>(&icon);
}

const QPixmap* IconPixmap(HICON icon)
{
    if (!icon || !QCoreApplication::instance()) return nullptr;
    auto* resource = reinterpret_cast<IconResource*>(icon);
    if (!resource->pixmap) resource->pixmap.emplace(resource->xpm);
    return &*resource->pixmap;
}

}  // namespace afx
