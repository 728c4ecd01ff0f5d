/*
 * Computes 64-bit XXH3 fingerprints of a study's manifest, of a run and of single files, and
 * carries the first two in a comment line at the top of outputs. fingerprint_line writes that line
 * and parse_fingerprint_line accepts only its exact layout, so the two must change together.
 */
#include "run/fingerprint/run_fingerprint.h"

#include <cinttypes>
#include <cstdio>
#include <xxhash.h>

#include "store/study_manifest.h"

namespace {

constexpr const char* prefix = "# orvane run ";

// Zero padding fixes the width the parser counts on: 255 gives 00000000000000ff. The buffer is 16
// digits plus the terminator.
std::string hex(uint64_t v)
{
    char s[17];
    std::snprintf(s, sizeof s, "%016" PRIx64, v);
    return s;
}

bool is_hex16(const std::string& s)
{
    return s.size() == 16 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace

std::string study_fingerprint(const std::string& manifest_text)
{
    return hex(XXH3_64bits(manifest_text.data(), manifest_text.size()));
}

RunFingerprint make_fingerprint(const std::string& manifest_text, const std::string& settings)
{
    RunFingerprint f;
    f.study = study_fingerprint(manifest_text);
    // The zero byte marks where the manifest ends, so moving text from one part to the other
    // changes the hashed bytes.
    const std::string all = manifest_text + '\0' + settings;
    f.run = hex(XXH3_64bits(all.data(), all.size()));
    return f;
}

std::string file_fingerprint(const std::string& path)
{
    // Hashes in 64 KiB pieces, so file size does not drive memory use. "unreadable" is not 16 hex
    // digits and cannot equal a real fingerprint.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return "unreadable";
    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    char buf[1 << 16];
    size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        XXH3_64bits_update(state, buf, got);
    // Must be read before fclose; after a read error the digest covers only part of the file and
    // is dropped.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    const uint64_t h = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    return failed ? "unreadable" : hex(h);
}

std::string fingerprint_line(const RunFingerprint& f)
{
    return std::string(prefix) + f.run + " study " + f.study + "\n";
}

bool parse_fingerprint_line(const std::string& line, RunFingerprint& f)
{
    const std::string p = prefix;
    // 16 digits, the 7 characters of " study ", 16 digits; hence the second number starts at 16 +
    // 7 = 23 past the prefix.
    if (line.size() != p.size() + 16 + 7 + 16 || line.compare(0, p.size(), p) != 0 ||
        line.compare(p.size() + 16, 7, " study ") != 0)
        return false;
    RunFingerprint g{line.substr(p.size(), 16), line.substr(p.size() + 23, 16)};
    if (!is_hex16(g.run) || !is_hex16(g.study))
        return false;
    // Assigned last, so a refused line leaves f unchanged.
    f = g;
    return true;
}

RunFingerprint read_fingerprint(const std::string& path)
{
    // Both fields stay empty when the file cannot be opened or no line matches.
    RunFingerprint f;
    FILE* in = std::fopen(path.c_str(), "r");
    if (!in)
        return f;
    char buf[256];
    // The line comes first; a few lines suffice to know it is absent.
    for (int k = 0; k < 4 && std::fgets(buf, sizeof buf, in); ++k) {
        std::string line = buf;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (parse_fingerprint_line(line, f))
            break;
    }
    std::fclose(in);
    return f;
}

std::string study_fingerprint_beside(const std::string& file)
{
    // The slash is kept, so "out/a.tsv" looks in "out/" and a bare name in the current directory.
    const size_t slash = file.rfind('/');
    const std::string manifest =
        (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) +
        study_manifest_name;
    FILE* f = std::fopen(manifest.c_str(), "r");
    if (!f)
        return {};
    std::string text;
    char buf[1 << 14];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return study_fingerprint(text);
}
