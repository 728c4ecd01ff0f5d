// Runs the built program in a directory and captures what it did, for the
// whole-run golden tests and the bad-input tables.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct ProgramResult {
    int status = -1;       // exit status, or 128 + signal number
    std::string out;       // standard output
    std::string err;       // standard error
};

// Runs exe with args, working directory dir, standard input from /dev/null,
// the environment of the test plus env (name, value) pairs; names given
// with an empty value are removed from the environment.
ProgramResult run_program(const std::string& exe, const std::vector<std::string>& args,
                          const std::string& dir,
                          const std::vector<std::pair<std::string, std::string>>& env = {});

// A fresh empty directory under the system temporary directory.
std::string make_temp_dir();

// A temporary directory removed with its contents when the object goes.
struct ScratchDir {
    std::string path = make_temp_dir();
    ~ScratchDir();
    // Writes content to path/name and returns that path.
    std::string file(const std::string& name, const std::string& content) const;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
bool file_exists(const std::string& path);
