/*
 * Holds the single steps on a link and a picture: read, decide, write, save, close and sort.
 * RunLinkStep joins the first three, and each failed library call ends up in the ChangeAccount
 * under its picture.
 */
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
    return CallEntryPoint(
        PDLCSGetLink,
        [&](const char* call, const ApiErrorRecord& err) { account.LinkFailed(call, err, place.picture); },
        place.project, place.picture, place.object, place.property, link);
}

bool WriteLink(const LinkPlace& place, LinkRecord& link, ChangeAccount& account)
{
    if (!CallEntryPoint(
            PDLCSSetLink,
            [&](const char* call, const ApiErrorRecord& err) { account.LinkFailed(call, err, place.picture); },
            place.project, place.picture, place.object, place.property, &link))
        return false;
    // Counted only after a successful write; the picture walk compares this count to decide
    // whether to save.
    ++account.linksChanged;
    return true;
}

void SaveAndClosePicture(const char* project, const char* picture, bool save, ChangeAccount& account)
{
    const auto failed = [&](const char* call, const ApiErrorRecord& err) { account.StepFailed(call, err, picture); };
    if (save) CallEntryPoint(PDLCSSave, failed, project, picture);
    // Runs even when the save failed, so the picture is not left open. Both calls can fail, and
    // each is then counted.
    CallEntryPoint(PDLCSClose, failed, project, picture);
}

bool IsNoLink(const LinkRecord& link)
{
    return link.LinkType == 0 && link.UpdateCycle == 0 && link.TagName[0] == '\0';
}

std::string TagName(const LinkRecord& link)
{
    // A name that fills the whole field has no NUL, so the length is bounded by the field's size.
    return std::string(link.TagName, strnlen(link.TagName, sizeof link.TagName));
}

void SortAsTheLists(std::vector<std::string>* names)
{
    std::stable_sort(names->begin(), names->end(), afx::SortsBeforeNoCase);
}
