/*
 * Walks pictures one at a time: opens each, lists its objects and their properties, hands every
 * link that is wanted to the caller's PictureSteps, and closes the picture. The steps choose what
 * is taken, when to stop and whether a save may go ahead, while failures go to the shared
 * ChangeAccount. Its count of changed links tells the walk whether a picture needs saving.
 */
#include "rules/picture_walk.h"

#include <chrono>

#include "engsys/catalogue.h"
#include "engsys/entry_points.h"
#include "framework/afx.h"

// Runs one library call, counting a failure as a step of this picture. `told` replaces the name in
// the failure report only; the timer always gets the entry point's real name, for failed calls
// too.
template <class Function, class... Args>
bool OpenPicture::Call(const EntryPoint<Function>& entryPoint, const char* told, Args... args)
{
    const auto start = m_timer ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
    const bool done = CallEntryPoint(
        entryPoint,
        [&](const char* call, const ApiErrorRecord& err) { m_account.StepFailed(told ? told : call, err, m_picture); },
        args...);
    if (m_timer)
        m_timer->Took(
            entryPoint.Name(),
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    return done;
}

OpenPicture::OpenPicture(const std::string& project, const std::string& picture, ChangeAccount& account,
                         CallTimer* timer)
    : m_project(project), m_picture(picture), m_account(account), m_timer(timer)
{
    // A name the libraries cannot be given is not given to them.
    if (AfxIsNameWithoutForm(picture.c_str())) {
        m_account.PictureNotOpened(picture, kNameWithoutFormCause);
        return;
    }
    m_open = Call(PDLCSOpenEx, nullptr, m_project.c_str(), m_picture.c_str(), 0u);
}

OpenPicture::~OpenPicture()
{
    // Reached when the picture was not closed explicitly, for instance when an exception leaves
    // the walk. What was not saved is then dropped.
    if (m_open) Close(false);
}

LinkPlace OpenPicture::Place(const std::string& object, const std::string& property) const
{
    // The place only borrows these strings: it must not outlive `object`, `property` or this
    // OpenPicture.
    return {m_project.c_str(), m_picture.c_str(), object.c_str(), property.c_str()};
}

bool OpenPicture::ListObjects(std::vector<std::string>* objects)
{
    objects->clear();
    return CallEntryPoint(
        PDLCSEnumObjList,
        [&](const char* call, const ApiErrorRecord& err) { m_account.StepFailed(call, err, m_picture); },
        m_project.c_str(), m_picture.c_str(), CollectName, static_cast<void*>(objects));
}

bool OpenPicture::ListProperties(const std::string& object, std::vector<std::string>* properties)
{
    properties->clear();
    // Told as PDLCSEnumPropList, the name the engineering system's users know
    // it by in their logs, as the dialog tells it.
    return Call(PDLCSEnumPropertyEx, "PDLCSEnumPropList", m_project.c_str(), m_picture.c_str(), object.c_str(),
                CollectName, static_cast<void*>(properties), 1u);
}

void OpenPicture::Close(bool save)
{
    if (!m_open) return;
    // Cleared before the call, so that a failed close is not tried and counted again by the
    // destructor.
    m_open = false;
    if (save)
        SaveAndClosePicture(m_project.c_str(), m_picture.c_str(), save, m_account);
    else
        Call(PDLCSClose, nullptr, m_project.c_str(), m_picture.c_str());
}

// ---------------------------------------------------------------------------

void PictureSteps::InPicture(PictureWalk& walk, OpenPicture& picture)
{
    walk.EveryLink(picture, *this);
}

void PictureWalk::Run(const std::vector<std::string>& pictures, PictureSteps& steps)
{
    for (const std::string& picture : pictures) {
        // After a veto no further picture is opened, because changes made there would have no
        // durable journal either.
        if (m_vetoed || steps.Stop()) break;
        Picture(picture, steps);
    }
}

void PictureWalk::Picture(const std::string& name, PictureSteps& steps)
{
    {
        OpenPicture picture(m_project, name, m_account, m_timer);
        if (picture.IsOpen()) {
            // The count covers the whole run, so only its growth tells about this picture: 12
            // before and 15 after means three changes here, and a save.
            const int changedBefore = m_account.linksChanged;
            steps.InPicture(*this, picture);
            // A picture in which nothing changed is closed unsaved: saving it
            // gains nothing and fails where it may not be written.
            const bool changed = m_account.linksChanged > changedBefore;
            std::string why;
            // BeforeSave is asked only when a save would really follow, and it must succeed first:
            // once saved, the changes would outlast a journal still not on disk.
            if (m_save && changed && !steps.BeforeSave(name, &why)) {
                // Its changes would be more durable than their journal.
                m_vetoed = true;
                m_account.JournalFailed(why);
                m_account.PictureNotSaved(name);
                picture.Close(false);
            } else {
                picture.Close(m_save && changed);
            }
        }
    }
    // Comes after the inner block, so the picture is already closed. It is called for a picture
    // that could not be opened as well.
    steps.PictureDone(name);
}

void PictureWalk::EveryLink(OpenPicture& picture, PictureSteps& steps)
{
    // A failed listing is counted but does not end the walk; the names it did deliver are still
    // visited. Both lists are members reused throughout, so a step must not start another
    // EveryLink on this walk from inside this one.
    picture.ListObjects(&m_objects);
    steps.ObjectsListed(picture, m_objects);
    if (steps.InListOrder()) SortAsTheLists(&m_objects);
    for (const std::string& object : m_objects) {
        if (steps.Stop()) return;
        if (!steps.TakesObject(object)) continue;
        picture.ListProperties(object, &m_properties);
        steps.PropertiesListed(picture, object, m_properties);
        if (steps.InListOrder()) SortAsTheLists(&m_properties);
        for (const std::string& property : m_properties) {
            // Asked again before each property, so a stop takes effect between two links and never
            // within one.
            if (steps.Stop()) return;
            if (steps.TakesProperty(property)) steps.Link(picture.Place(object, property));
        }
    }
}
