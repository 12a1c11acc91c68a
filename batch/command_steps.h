// What every command of retune-batch does in the walk over the pictures:
// only the objects and properties its options choose, a stop before the
// next link once asked to stop, and each picture's failure lines ended.
#pragma once

#include <string>

#include "batch/options.h"
#include "batch/session.h"
#include "rules/picture_walk.h"

class CommandSteps : public PictureSteps {
public:
    CommandSteps(Session& session, const Choice& choice) : m_session(session), m_choice(choice) {}

    bool TakesObject(const std::string& object) override;
    bool TakesProperty(const std::string& property) override;
    bool Stop() override;
    void PictureDone(const std::string& picture) override;

protected:
    // After each picture, its failure lines told.
    virtual void Done(const std::string& /*picture*/) {}

    Session& m_session;
    const Choice& m_choice;
};
