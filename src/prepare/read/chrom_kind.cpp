/*
 * Sorts a chromosome position into its inheritance class. chrom_kind first reduces the name with
 * canonical_chrom, then, for X and Y alone, checks the position against the interval table of the
 * genome build.
 */
#include "prepare/read/chrom_kind.h"

#include <cctype>

namespace {

// Only a is raised to upper case, so the second argument must already be upper case. The cast is
// needed because toupper is undefined for negative char values.
bool same_letters(std::string_view a, std::string_view upper)
{
    if (a.size() != upper.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != upper[i])
            return false;
    return true;
}

} // namespace

const std::array<ParInterval, 2>& x_par_intervals(GenomeBuild build)
{
    // Static, so the returned reference stays valid after the call.
    static const std::array<ParInterval, 2> grch37 = {
        ParInterval{60001, 2699520}, ParInterval{154931044, 155260560}};
    static const std::array<ParInterval, 2> grch38 = {
        ParInterval{10001, 2781479}, ParInterval{155701383, 156030895}};
    return build == GenomeBuild::grch37 ? grch37 : grch38;
}

const std::array<ParInterval, 2>& y_par_intervals(GenomeBuild build)
{
    static const std::array<ParInterval, 2> grch37 = {
        ParInterval{10001, 2649520}, ParInterval{59034050, 59363566}};
    static const std::array<ParInterval, 2> grch38 = {
        ParInterval{10001, 2781479}, ParInterval{56887903, 57217415}};
    return build == GenomeBuild::grch37 ? grch37 : grch38;
}

std::string canonical_chrom(std::string_view name)
{
    std::string_view bare = name;
    // The length test leaves a name that is just "chr" as it is instead of making it empty.
    if (bare.size() > 3 && same_letters(bare.substr(0, 3), "CHR"))
        bare.remove_prefix(3);
    struct Alias {
        std::string_view spelling, canonical;
    };
    static const Alias aliases[] = {{"X", "X"},   {"23", "X"}, {"Y", "Y"},   {"24", "Y"},
                                    {"XY", "XY"}, {"25", "XY"}, {"MT", "MT"}, {"M", "MT"},
                                    {"26", "MT"}};
    // "chr23" has become "23" here and returns "X"; "chr1" matches no alias and returns "1".
    for (const Alias& a : aliases)
        if (same_letters(bare, a.spelling))
            return std::string(a.canonical);
    return std::string(bare);
}

ChromKind chrom_kind(std::string_view chrom, int64_t pos, GenomeBuild build)
{
    const std::string c = canonical_chrom(chrom);
    if (c == "Y") {
        // Both ends count: on GRCh38, 2781479 is still in the PAR and 2781480 is plain Y.
        for (const ParInterval& par : y_par_intervals(build))
            if (pos >= par.first && pos <= par.last)
                return ChromKind::y_par;
        return ChromKind::y;
    }
    if (c == "MT")
        return ChromKind::mt;
    // The name alone decides here; the position is not looked at.
    if (c == "XY")
        return ChromKind::x_par;
    if (c != "X")
        return ChromKind::autosome;
    for (const ParInterval& par : x_par_intervals(build))
        if (pos >= par.first && pos <= par.last)
            return ChromKind::x_par;
    return ChromKind::x;
}

const char* chrom_kind_name(ChromKind kind)
{
    switch (kind) {
    case ChromKind::autosome:
        return "autosome";
    case ChromKind::x:
        return "X";
    case ChromKind::x_par:
        return "X PAR";
    case ChromKind::y:
        return "Y";
    case ChromKind::y_par:
        return "Y PAR";
    case ChromKind::mt:
        return "MT";
    }
    // Reached only by a value outside the enumerators.
    return "autosome";
}
