// The command line: named options first, then the eleven positional
// arguments converted into RunConfig; all checks of the settings in one place.
#pragma once
#include <string>
#include <vector>

#include "base/diag/diag.h"
#include "core/data/run_config.h"

// Leading integer of s as the C library's atoi reads it (white space, sign,
// digits; 0 when there are none; trailing text ignored). False when the
// number does not fit 32 bits. whole, when given, tells whether the number
// took all of s.
bool convert_int_arg(const char* s, int32_t& out, bool* whole = nullptr);

// Leading decimal number of s, parsed in double precision and narrowed to
// float; 0 when there is none. whole as above.
float convert_decimal_arg(const char* s, bool* whole = nullptr);

// prefix + "%f" maf + "_" + "%f" mendel + "_" + "%d" stat_choice + ".txt".
std::string make_output_name(const std::string& prefix, float maf_cutoff, float mendel_cutoff,
                             int32_t stat_choice);

// The bounds of the adaptive counts.
inline constexpr int64_t adaptive_n_min_limit = 10000000;
inline constexpr int64_t adaptive_n_max_limit = 1000000000000;
inline constexpr int64_t adaptive_hits_limit = 1000000;

enum class ParseResult { run, help, version, error };

// The value of --threads: 1 to max_threads, digits only. False with err set
// (naming the option) otherwise.
bool parse_threads(const char* s, int32_t& out, Error& err);

// warnings, when given, gets one line (without "orvane: warning: ") per
// setting that is not wholly a number and one for arguments after the
// eleventh, which are ignored; an argument there that begins with '-' is a
// misplaced option and an error.
ParseResult parse_command_line(int argc, char** argv, RunConfig& cfg, Error& err,
                               std::vector<std::string>* warnings = nullptr);

// Refuses settings that have no meaning: ro other than 0 or 1, n_perm below
// 0; --variants without --table.
bool check_config(const RunConfig& cfg, Error& err);

// The help text, with the default number of threads of this machine.
std::string usage_text();
