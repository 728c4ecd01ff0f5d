// The study's manifest, DIR/study.txt: every file that orvane-prepare (or
// orvane_simulate) wrote into the folder, with its size and checksum, and
// the settings that shaped them. orvane --study reads it first and runs only
// on a folder that holds exactly these files, so that a file left by an
// earlier preparation, or a half-replaced folder, is never read.
//
//   # orvane study manifest: ...
//   trait quantitative
//   build GRCh38
//   counted alt
//   plan no
//   file pass.txt 1234 xxh3 0123456789abcdef
//   file trios.orv 567890 store 0123456789abcdef
//
// A small file's checksum is the XXH3_64 of its bytes. A store's is its
// header checksum: the header covers the section checksums, the block index
// every block's, so the run's own checks of what it reads stand for a hash
// of gigabytes.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/diag/diag.h"

constexpr const char* study_manifest_name = "study.txt";

struct ManifestFile {
    std::string name;
    uint64_t size = 0;
    bool store = false;  // hash is the store's header checksum
    uint64_t hash = 0;
};

struct StudyManifest {
    std::vector<std::pair<std::string, std::string>> settings;  // in order of writing
    std::vector<ManifestFile> files;
};

std::string format_manifest(const StudyManifest& m);

// Parses the text of path; a line that is not a setting or a file line is
// refused with its number.
bool parse_manifest(const std::string& text, const std::string& path, StudyManifest& m,
                    Error& err);

// The setting's value, or "" when the manifest has none.
std::string manifest_setting(const StudyManifest& m, const std::string& key);

const ManifestFile* manifest_file(const StudyManifest& m, const std::string& name);

// Size and checksum of the file name in the folder dirfd (shown as dir in
// messages).
bool describe_file(int dirfd, const std::string& dir, const std::string& name,
                   ManifestFile& entry, Error& err);

// Describes each of names in dir and writes dir/study.txt (complete or
// absent) with m's settings.
bool write_study_manifest(const std::string& dir, StudyManifest m,
                          const std::vector<std::string>& names, Error& err);
