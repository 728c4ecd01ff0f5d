// The run fingerprint: one hash of the study's manifest and of the settings
// that shape a run's results (not the threads, the shard or --plain, which
// change no byte), carried by every output of orvane --study in a comment
// line that readers skip:
//
//   # orvane run 0123456789abcdef study fedcba9876543210
//
// The study part is the manifest's hash alone, so that a file of the study
// folder (trio_checks.tsv, beside its study.txt) can be matched to a run.
// orvane-report refuses files whose fingerprints differ.
#pragma once
#include <string>

struct RunFingerprint {
    std::string run;    // 16 hex digits; empty: the file carries none
    std::string study;  // 16 hex digits
};

RunFingerprint make_fingerprint(const std::string& manifest_text, const std::string& settings);

// The hash of a manifest's text, as the study part above.
std::string study_fingerprint(const std::string& manifest_text);

// The study part of the manifest in the folder of file (a file of a study
// folder), or "" when that folder has none.
std::string study_fingerprint_beside(const std::string& file);

// The XXH3_64 of a file's bytes (16 hex digits; "unreadable" when it cannot
// be read), for the settings of a run that reads the file.
std::string file_fingerprint(const std::string& path);

// The comment line, with its newline.
std::string fingerprint_line(const RunFingerprint& f);

// Reads a line as written by fingerprint_line (without the newline); false
// for any other line.
bool parse_fingerprint_line(const std::string& line, RunFingerprint& f);

// The fingerprint line among the first lines of the file at path (the
// companion run.txt, a table, tests.tsv); f.run is empty when it has none or
// cannot be read.
RunFingerprint read_fingerprint(const std::string& path);

// OUTDIR/run.txt: the companion of result_* and mendel_*, whose formats are
// fixed, holding their run's fingerprint and settings.
constexpr const char* run_companion_name = "run.txt";
