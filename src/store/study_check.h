// orvane --study DIR reads the folder only as its manifest describes it:
// check_study holds the folder open and checks that it holds exactly the
// listed files, each of its size and checksum; study_unchanged, once the
// run has read its inputs, that DIR is still that same folder. orvane-prepare
// swaps a new study in as a whole new folder and never writes into the old
// one, so a run whose folder was replaced meanwhile is refused rather than
// run on one study's store and another's small files.
#pragma once
#include <string>
#include <sys/types.h>

#include "base/diag/diag.h"
#include "store/study_manifest.h"

struct StudyHold {
    std::string dir;
    int fd = -1;  // the folder as checked; open, its inode cannot be reused
    dev_t dev = 0;
    ino_t ino = 0;
    std::string manifest_text;
    StudyManifest manifest;

    StudyHold() = default;
    StudyHold(const StudyHold&) = delete;
    StudyHold& operator=(const StudyHold&) = delete;
    ~StudyHold();
};

// False, with one line naming the first file that is missing, extra or not
// the one listed (or the missing manifest), on any mismatch.
bool check_study(const std::string& dir, StudyHold& hold, Error& err);

// Whether dir is still the folder that check_study held.
bool study_unchanged(const StudyHold& hold, Error& err);
