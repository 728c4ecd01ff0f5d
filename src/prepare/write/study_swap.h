// orvane-prepare builds a study in a new folder beside DIR and puts it in
// DIR's place with one rename: every file of the folder is of one
// preparation or of the other, and the files of an earlier preparation that
// this one did not write go with the old folder. A process killed at any
// point leaves DIR as it was or as it is meant to be (and at most a
// DIR.new-PID beside it).
#pragma once
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "prepare/write/study_output.h"

struct StudyBuild {
    std::string shown;   // DIR as the user gave it, for messages
    std::string target;  // the folder to replace: DIR, or where a link DIR points
    std::string dir;     // the new folder beside it, written into
};

// Refuses a DIR that holds files orvane-prepare does not write (the whole
// folder is replaced), creates DIR's missing parents (noted in created) and
// the new folder.
bool begin_study_build(const std::string& out, StudyBuild& b, CreatedDirs& created, Error& err);

// Puts the new folder in DIR's place and removes the old one; a failure to
// remove it is a warning (the study is in place).
bool swap_in_study(StudyBuild& b, std::vector<std::string>& warnings, Error& err);

// Removes the new folder and what it holds (after a failure).
void abandon_study_build(const StudyBuild& b);

// text with the new folder's name replaced by DIR's, so that messages name
// the files where they are meant to be.
std::string as_shown(const StudyBuild& b, const std::string& text);
