/*
 * Forwards the walk's questions to the session's matcher and the stop request; a derived command
 * puts its work after each picture in Done.
 */
#include "batch/command_steps.h"

#include "batch/output.h"

bool CommandSteps::TakesObject(const std::string& object)
{
    return m_session.Matches().Object(object, m_choice.object);
}

bool CommandSteps::TakesProperty(const std::string& property)
{
    return m_session.Matches().Property(property, m_choice.property);
}

bool CommandSteps::Stop()
{
    return StopAsked();
}

void CommandSteps::PictureDone(const std::string& picture)
{
    m_session.PictureDone();
    Done(picture);
}
