// The one walk over a project's pictures that every command of retune-batch
// takes: each picture is opened, its links are handed to the command's
// steps, it is saved only when a link changed in it and only after the
// journal's veto, and it is closed always. Every failure is counted by the
// run's account.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engsys/entry_points.h"
#include "rules/account.h"
#include "rules/link_step.h"

// What each call of a walk took, for a walk that is timed.
class CallTimer {
public:
    virtual ~CallTimer() = default;
    virtual void Took(const char* call, std::int64_t nanoseconds) = 0;
};

// A picture open in a walk. Closed, unsaved, however the walk leaves it,
// unless Close said otherwise first.
class OpenPicture {
public:
    // Opens the picture; one that cannot be opened (or named to the
    // libraries at all) is counted as such and stays closed.
    OpenPicture(const std::string& project, const std::string& picture, ChangeAccount& account,
                CallTimer* timer = nullptr);
    ~OpenPicture();
    OpenPicture(const OpenPicture&) = delete;
    OpenPicture& operator=(const OpenPicture&) = delete;

    bool IsOpen() const { return m_open; }
    const std::string& Name() const { return m_picture; }
    LinkPlace Place(const std::string& object, const std::string& property) const;

    // The picture's objects, and an object's properties, as the engineering
    // system lists them; FALSE, counted, when the listing failed (what it
    // gave before is kept).
    bool ListObjects(std::vector<std::string>* objects);
    bool ListProperties(const std::string& object, std::vector<std::string>* properties);

    // Saves the picture first when `save` is set, then closes it; counted
    // as SaveAndClosePicture counts.
    void Close(bool save);

private:
    template <class Function, class... Args>
    bool Call(const EntryPoint<Function>& entryPoint, const char* told, Args... args);

    const std::string& m_project;
    std::string m_picture;
    ChangeAccount& m_account;
    CallTimer* m_timer;
    bool m_open = false;
};

// What a command does in the walk. Each picture is handed to InPicture,
// which by default visits every link (EveryLink).
class PictureSteps {
public:
    virtual ~PictureSteps() = default;

    virtual void InPicture(class PictureWalk& walk, OpenPicture& picture);
    // Which objects and properties EveryLink visits, and each link it visits.
    virtual bool TakesObject(const std::string&) { return true; }
    virtual bool TakesProperty(const std::string&) { return true; }
    virtual void Link(const LinkPlace&) {}
    // Whether EveryLink walks the lists in the dialog's order (sorted as the
    // lists sort), or as the engineering system gives them.
    virtual bool InListOrder() const { return true; }
    // The lists' names as the engineering system gives them, before they are
    // put in order.
    virtual void ObjectsListed(const OpenPicture&, const std::vector<std::string>&) {}
    virtual void PropertiesListed(const OpenPicture&, const std::string& /*object*/, const std::vector<std::string>&) {}

    // Before a picture in which a link changed is saved: its changes must be
    // in the journal first. FALSE, with why, keeps the picture unsaved and
    // ends the walk.
    virtual bool BeforeSave(const std::string& /*picture*/, std::string* /*why*/) { return true; }
    // After each picture, whether or not it could be opened.
    virtual void PictureDone(const std::string& /*picture*/) {}
    // Whether to stop before the next link (an interrupt, output lost, a journal that failed).
    virtual bool Stop() { return false; }
};

class PictureWalk {
public:
    // `save`: a walk that may change links saves the pictures it changed.
    PictureWalk(std::string project, ChangeAccount& account, bool save)
        : m_project(std::move(project)), m_account(account), m_save(save)
    {}

    const std::string& Project() const { return m_project; }
    // Each call of the walk's own timed from now on.
    void TimeCalls(CallTimer* timer) { m_timer = timer; }
    ChangeAccount& Account() { return m_account; }

    // Each picture in turn, until the steps ask to stop.
    void Run(const std::vector<std::string>& pictures, PictureSteps& steps);
    // One picture: opened, handed to the steps, saved when a link changed in
    // it and the steps allow, closed.
    void Picture(const std::string& picture, PictureSteps& steps);
    // Every object and property of the open picture as the dialog's lists
    // order them, as far as the steps take them, each link to steps.Link.
    void EveryLink(OpenPicture& picture, PictureSteps& steps);

    // Whether the journal's veto ended the walk.
    bool Vetoed() const { return m_vetoed; }

private:
    std::string m_project;
    ChangeAccount& m_account;
    bool m_save;
    bool m_vetoed = false;
    CallTimer* m_timer = nullptr;
    std::vector<std::string> m_objects;  // kept, their room with them
    std::vector<std::string> m_properties;
};
