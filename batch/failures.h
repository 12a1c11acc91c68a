// What retune-batch says of failed calls and of a choice that matched
// nothing.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "engsim/include/engsim_abi.h"

// The diagnostic lines of failed calls: the first failure of a call in a
// picture as the library's diagnostic line, its repeats in that picture as
// one line with their count when the picture is done. A locked picture
// thus gives a line or two, not one per link.
class FailureLines {
public:
    void Note(const char* call, const ApiErrorRecord& err, const std::string& picture);
    void End();

private:
    std::string m_picture;
    std::map<std::string, long> m_repeats;  // per call, after its first failure
};

// The count line of a call's repeated failures in one picture.
std::string RepeatedFailureLine(const std::string& call, long repeats, const std::string& picture);

// --object and --property against the names a walk meets: whether each name
// is chosen, and at the end what was asked and never met, with the names
// that differ from it only in letter case.
class ChoiceMatches {
public:
    bool Object(const std::string& name, const std::optional<std::string>& asked);
    bool Property(const std::string& name, const std::optional<std::string>& asked);
    // Tells the user of each name asked for and never met; TRUE when there was one.
    bool TellMissed(const std::optional<std::string>& object, const std::optional<std::string>& property) const;

private:
    struct Names {
        bool met = false;
        std::set<std::string> alike;
    };
    static bool Match(Names& names, const std::string& name, const std::optional<std::string>& asked);
    Names m_objects;
    Names m_properties;
};
