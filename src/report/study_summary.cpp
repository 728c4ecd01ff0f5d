/*
 * Reads the summary line by line, recognising the lines it needs by fixed prefixes and passing
 * over the rest, then turns the result into an HTML section. Fields whose line is absent keep
 * their StudySummary defaults, and the section drops the entries those defaults mark as not said.
 */
#include "report/study_summary.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "base/text/count_words.h"
#include "report/html_escape.h"

namespace {

bool starts(const std::string& line, const char* head)
{
    return line.rfind(head, 0) == 0;
}

long number_after(const std::string& line, size_t at)
{
    return std::strtol(line.c_str() + at, nullptr, 10);
}

} // namespace

bool read_study_summary(const std::string& path, StudySummary& s, Error& err)
{
    // Reset before anything can fail, so a reused s keeps nothing of an earlier file.
    s = StudySummary{};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        set_error(err, path, 0, "cannot open for reading: %s", std::strerror(errno));
        return false;
    }
    std::string line;
    if (!std::getline(in, line) || line != "orvane-prepare summary") {
        set_error(err, path, 1, "not a summary of orvane-prepare (first line "
                                "'orvane-prepare summary')");
        return false;
    }
    static const char trios[] = "trios kept: ";
    static const char trait[] = "trait: ";
    static const char offspring[] = "offspring of the trios kept: ";
    static const char left[] = "regions left out of regions.txt, ";
    static const char named[] = "    left out: ";
    while (std::getline(in, line)) {
        if (starts(line, trios)) {
            // sizeof counts the terminating NUL, so one less is the prefix length: "trios kept:
            // 120" is parsed from index 12.
            s.trios = number_after(line, sizeof trios - 1);
        } else if (starts(line, trait)) {
            s.trait_line = line.substr(sizeof trait - 1);
            // A trait line that does not begin with "binary" counts as quantitative.
            s.trait = starts(s.trait_line, "binary") ? "binary" : "quantitative";
        } else if (starts(line, offspring)) {
            // "A affected, U unaffected"
            char* end = nullptr;
            // end stops after the first number, and the comma is sought from there: "12 affected,
            // 30 unaffected" gives 12 and 30. Without a comma unaffected becomes -1, which makes
            // the section omit the offspring entry.
            s.affected = std::strtol(line.c_str() + sizeof offspring - 1, &end, 10);
            const char* comma = std::strchr(end, ',');
            s.unaffected = comma ? std::strtol(comma + 1, nullptr, 10) : -1;
        } else if (starts(line, left)) {
            s.left_out_why = line.substr(sizeof left - 1);
            // The count follows the first ": " of the rest of the line, so "too few variants: 7"
            // gives 7; without that separator it is 0. The text itself is kept whole for the page.
            const size_t colon = s.left_out_why.find(": ");
            s.left_out = colon == std::string::npos ? 0 : number_after(s.left_out_why, colon + 2);
        } else if (starts(line, named)) {
            s.left_out_names.push_back(line.substr(sizeof named - 1));
        }
    }
    return true;
}

std::string study_section_html(const StudySummary& s, const std::string& path)
{
    auto fact = [](const char* name, const std::string& value) {
        return std::string("<dt>") + name + "</dt><dd>" + value + "</dd>\n";
    };
    std::string t = "<section id=\"study\"><h2>The study</h2><dl class=\"facts\">\n";
    t += fact("Summary", "<code>" + escape_html(path) + "</code> (orvane-prepare)");
    if (!s.trait.empty())
        t += fact("Trait", escape_html(s.trait_line));
    if (s.trios >= 0)
        t += fact("Trios", count_of(static_cast<size_t>(s.trios), "trio", "trios"));
    if (s.affected >= 0 && s.unaffected >= 0)
        t += fact("Offspring", std::to_string(s.affected) + " affected, " +
                                   std::to_string(s.unaffected) + " unaffected");
    if (!s.left_out_why.empty()) {
        std::string names;
        for (size_t k = 0; k < s.left_out_names.size(); ++k)
            names += (k ? ", " : "") + escape_html(s.left_out_names[k]);
        t += fact("Regions left out", escape_html(s.left_out_why) +
                                          (names.empty() ? std::string() : ": " + names));
    }
    return t + "</dl></section>\n";
}
