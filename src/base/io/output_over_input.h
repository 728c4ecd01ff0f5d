// An output of a run must never replace one of its inputs: `cp pass.txt
// r_0.050000_0.050000_0.txt` and that file given as the pass file would
// otherwise be overwritten with results. Names are compared as the files
// they lead to (device and inode, links resolved), before anything is
// written.
#pragma once
#include <string>
#include <vector>

#include "base/diag/diag.h"

struct RunFile {
    std::string what;   // "result file", "pass file", ...
    std::string path;   // as given; empty: not part of this run
};

// False, with err naming the output, when an existing output is the same
// file as an input.
bool outputs_spare_inputs(const std::vector<RunFile>& outputs, const std::vector<RunFile>& inputs,
                          Error& err);
