// The journals kept by default: one file a run in the user's own folder
// (AfxUserStateFolder: Retune/Journals), named by the project, the time and
// the command, so that every change can be undone without the user having
// asked for a journal. A journal written elsewhere (--journal FILE) is kept
// there by reference: a small file that names it.
#pragma once

#include <string>

#include "journal/journal.h"

// The folder of the kept journals; empty, with why in *why, when the
// environment names none.
std::string KeptJournalFolder(std::string* why);

// How the names of the project's kept files begin: its file's name without
// the extension, and "_".
std::string KeptNamePrefix(const std::string& project);

// Creates a new journal for a run of `command` ("change", "apply", "undo") in
// the kept folder, making the folder when it is missing. Returns an empty
// text, or why it could not.
std::string CreateKeptJournal(JournalWriter& journal, const JournalHeader& header, const std::string& command);

// Puts the journal just created outside the kept folder into the project's
// history: a reference file in the kept folder that names it. Returns an
// empty text, or what the user should know when it could not.
std::string KeepReference(const JournalWriter& journal, const JournalHeader& header, const std::string& command);

// What a reference file holds: the journal it names and the project.
inline constexpr const char* kReferenceMagic = "retune-batch journal reference";
inline constexpr const char* kReferenceExtension = ".ref";
