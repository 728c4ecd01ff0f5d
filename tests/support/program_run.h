// Runs the built program in a directory and captures what it did, for the
// whole-run golden tests and the bad-input tables.
#pragma once
#include <string>
#include <sys/types.h>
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

// A program left running, its standard output on a pipe (standard error
// goes to dir/.stderr), for tests that stop it halfway.
struct RunningProgram {
    pid_t pid = -1;
    int out_fd = -1;
    std::string out;   // standard output read so far
};

RunningProgram start_program(const std::string& exe, const std::vector<std::string>& args,
                             const std::string& dir,
                             const std::vector<std::pair<std::string, std::string>>& env = {});

// Reads standard output until it holds text; false when the program closes
// it or timeout_seconds pass first.
bool wait_for_output(RunningProgram& p, const std::string& text, int timeout_seconds);

// Sends signal and waits for the end; the status as in ProgramResult.
int stop_program(RunningProgram& p, int signal);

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

// s cut at every sep (a trailing sep gives no empty last piece).
std::vector<std::string> split_on(const std::string& s, char sep);

// err without the lines a good run of orvane may print on standard error:
// its warnings and its closing count of regions without a result.
std::string without_run_notes(const std::string& err);
