/*
 * Gathers the run fingerprints that the configured inputs carry into one list, then compares each
 * with the first entry, which serves as the reference; the first mismatch ends the check with an
 * error naming both inputs. The trio checks come last and are compared by study, not by run, and
 * just when some fingerprint was gathered. The order in which inputs are added therefore decides
 * which one the messages name as the reference.
 */
#include "report/same_run.h"

#include <cstdio>
#include <vector>

#include "report/denovo_page.h"
#include "run/fingerprint/run_fingerprint.h"

namespace {

struct Carried {
    std::string path;  // the file that carries the fingerprint
    std::string of;    // the input it stands for
    RunFingerprint f;
};

// Keeps the trailing slash so that a file name can be appended directly: "out/r.txt" gives "out/",
// while a bare "r.txt" gives an empty string and so a companion name without a folder.
std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string shown(const Carried& c)
{
    return c.path == c.of ? c.path : c.of + " (" + c.path + ")";
}

} // namespace

bool check_same_run(const ReportConfig& cfg, Error& err)
{
    std::vector<Carried> carried;
    auto add = [&](const std::string& path, const std::string& of) {
        if (of.empty())
            return;
        Carried c{path, of, read_fingerprint(path)};
        // An input without a run fingerprint stays off the list, so it can neither fail the check
        // nor become the reference.
        if (!c.f.run.empty())
            carried.push_back(c);
    };
    if (!cfg.result_path.empty())
        add(folder_of(cfg.result_path) + run_companion_name, cfg.result_path);
    add(cfg.table_path, cfg.table_path);
    add(cfg.tests_path, cfg.tests_path);
    // The de novo tables the page reads beside tests.tsv.
    if (!cfg.tests_path.empty())
        for (const std::string& f : denovo_files_in(folder_of(cfg.tests_path)))
            add(f, f);
    if (!cfg.mendel_path.empty())
        add(folder_of(cfg.mendel_path) + run_companion_name, cfg.mendel_path);
    for (size_t k = 1; k < carried.size(); ++k)
        if (carried[k].f.run != carried[0].f.run) {
            set_error(err, shown(carried[k]), 0, "from another run than %s (run fingerprint "
                      "%s, not %s): give the files of one run",
                      shown(carried[0]).c_str(), carried[k].f.run.c_str(),
                      carried[0].f.run.c_str());
            return false;
        }
    // The trio checks belong to the study whose manifest lies beside them.
    if (!cfg.trio_checks_path.empty() && !carried.empty()) {
        const std::string study = study_fingerprint_beside(cfg.trio_checks_path);
        if (!study.empty() && study != carried[0].f.study) {
            set_error(err, cfg.trio_checks_path, 0, "from another study than %s (study "
                      "fingerprint %s beside it, not %s): give the files of one run",
                      shown(carried[0]).c_str(), study.c_str(), carried[0].f.study.c_str());
            return false;
        }
    }
    return true;
}
