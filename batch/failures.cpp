/*
 * Condenses what a walk over pictures has to tell the user. Failures are counted per call within
 * the current picture, and a failure in another picture first writes out the counts of the one
 * before. Nothing does so for the last picture, so the caller must call End after the walk. Names
 * are matched as they are met, and TellMissed is meaningful only once the walk is over.
 */
#include "batch/failures.h"

#include "batch/output.h"
#include "engsys/entry_points.h"
#include "framework/afx.h"

void FailureLines::Note(const char* call, const ApiErrorRecord& err, const std::string& picture)
{
    if (picture != m_picture) {
        End();
        m_picture = picture;
    }
    // Inserted with 0 at a call's first failure, which is told in full; five failures thus give
    // one diagnostic and then "4 more times".
    const auto [at, first] = m_repeats.try_emplace(call, 0);
    if (!first) {
        ++at->second;
        return;
    }
    ClearProgress();
    ComposeDiagnostic(call, err);
}

void FailureLines::End()
{
    for (const auto& [call, repeats] : m_repeats)
        if (repeats > 0) Tell(RepeatedFailureLine(call, repeats, m_picture));
    // Forgetting counts and picture makes a second End harmless.
    m_repeats.clear();
    m_picture.clear();
}

std::string RepeatedFailureLine(const std::string& call, long repeats, const std::string& picture)
{
    return "Error in " + call + ": " + std::to_string(repeats) + (repeats == 1 ? " more time" : " more times") +
           " in the picture " + picture;
}

bool ChoiceMatches::Match(Names& names, const std::string& name, const std::optional<std::string>& asked)
{
    // With nothing asked for, every name is chosen.
    if (!asked || name == *asked) {
        names.met = true;
        return true;
    }
    // Near misses are kept in a set, so a name met in many pictures is told once.
    if (CString(name.c_str()).CompareNoCase(asked->c_str()) == 0) names.alike.insert(name);
    return false;
}

bool ChoiceMatches::Object(const std::string& name, const std::optional<std::string>& asked)
{
    return Match(m_objects, name, asked);
}

bool ChoiceMatches::Property(const std::string& name, const std::optional<std::string>& asked)
{
    return Match(m_properties, name, asked);
}

namespace {

std::string Missed(const char* what, const std::string& asked, const std::set<std::string>& alike)
{
    std::string text = std::string("No ") + what + " of the chosen pictures is named \"" + asked + "\"";
    if (alike.empty()) return text + ".";
    text += "; letter case counts, and there ";
    text += alike.size() == 1 ? "is " : "are ";
    bool first = true;
    for (const std::string& name : alike) {
        text += (first ? "\"" : ", \"") + name + "\"";
        first = false;
    }
    return text + ".";
}

}  // namespace

bool ChoiceMatches::TellMissed(const std::optional<std::string>& object,
                               const std::optional<std::string>& property) const
{
    if (object && !m_objects.met) {
        Tell(Missed("object", *object, m_objects.alike));
        return true;  // no property could be met either
    }
    if (property && !m_properties.met) {
        Tell(Missed(object ? "property of that object" : "property", *property, m_properties.alike));
        return true;
    }
    return false;
}
