// An output folder made for a run: created with its missing parents, and
// removed again (where still empty) when the run fails. Creating succeeds
// when another process creates the same folder at the same time, as
// parallel shards into a new folder do.
#pragma once
#include <string>
#include <vector>

#include "base/diag/diag.h"

// The folders make_output_dir created, deepest last.
struct CreatedDirs {
    std::vector<std::string> paths;
};

// Creates dir (and its parents) if missing, noting each one it creates;
// one that exists as a folder, or comes to exist meanwhile, is fine.
bool make_output_dir(const std::string& dir, CreatedDirs& created, Error& err);

// Removes the noted folders, deepest first, where they are empty.
void remove_created_dirs(const CreatedDirs& created);

