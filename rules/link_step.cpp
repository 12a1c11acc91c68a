#include "rules/link_step.h"

#include <algorithm>
#include <cstring>

#include "engsys/entry_points.h"
#include "framework/fold.h"

bool IsLinkToChange(LinkType type, UpdateCycle cycle, UpdateCycle fromCycle)
{
    return cycle == fromCycle && IsTagLink(type);
}

bool ReadLink(const LinkPlace& place, LinkRecord* link, ChangeAccount& account)
{
    *link = {};
    ApiErrorRecord err{};
    if (PDLCSGetLink(place.project, place.picture, place.object, place.property, link, &err)) return true;
    account.LinkFailed("PDLCSGetLink", err, place.picture);
    return false;
}

bool WriteLink(const LinkPlace& place, LinkRecord& link, ChangeAccount& account)
{
    ApiErrorRecord err{};
    if (PDLCSSetLink(place.project, place.picture, place.object, place.property, &link, &err)) {
        ++account.linksChanged;
        return true;
    }
    account.LinkFailed("PDLCSSetLink", err, place.picture);
    return false;
}

void SaveAndClosePicture(const char* project, const char* picture, bool save, ChangeAccount& account)
{
    const auto failed = [&](const char* call, const ApiErrorRecord& err) { account.StepFailed(call, err, picture); };
    if (save) CallEntryPoint(PDLCSSave, failed, project, picture);
    CallEntryPoint(PDLCSClose, failed, project, picture);
}

bool IsNoLink(const LinkRecord& link)
{
    return link.LinkType == 0 && link.UpdateCycle == 0 && link.TagName[0] == '\0';
}

std::string TagName(const LinkRecord& link)
{
    return std::string(link.TagName, strnlen(link.TagName, sizeof link.TagName));
}

void SortAsTheLists(std::vector<std::string>* names)
{
    std::stable_sort(names->begin(), names->end(), afx::SortsBeforeNoCase);
}
