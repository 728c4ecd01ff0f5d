/*
 * Runs the command from arguments to exit status: it sets up signals and GSL, parses the options,
 * reads both inputs, computes, and writes the gene table. The steps in run_tada hand their
 * failures back through one Error, which tada_main prints once. Exit status is 0 on success and 2
 * on any failure it reports.
 */
#include "run/tada/tada_main.h"

#include <csignal>
#include <cstdio>
#include <new>

#include <gsl/gsl_errno.h>

#include "base/io/output_file.h"
#include "base/io/output_over_input.h"
#include "base/io/temp_cleanup.h"
#include "base/version/version.h"
#include "run/tada/tada_genes.h"
#include "run/tada/tada_settings.h"
#include "run/tada/tada_tables.h"

namespace {

constexpr const char* program = "orvane-tada";
constexpr int exit_bad_input = 2;

bool run_tada(const TadaSettings& s, Error& err)
{
    // This comes before any file is opened, since writing the output over an input would destroy
    // it.
    if (!outputs_spare_inputs({{"output", s.out_path}},
                              {{"count table", s.counts_path}, {"hyperparameter file", s.hyper_path}}, err))
        return false;
    std::vector<TadaClassPrior> classes;
    TadaTable table;
    TadaGenes genes;
    // The order matters: the classes decide which columns the count table must have, and the
    // computation needs both.
    if (!read_tada_hyper(s.hyper_path, classes, err) ||
        !read_tada_counts(s.counts_path, classes, s.sizes, table, err) ||
        !tada_genes(table, classes, s.sizes, s.pi0, s.counts_path, genes, err))
        return false;
    // The whole text is built before the output is opened, so bad input or a failed integral never
    // gets that far.
    const std::string text = tada_gene_table(table, classes, genes);
    OutputFile out;
    const bool ok = open_output(out, s.out_path, err) && write_output_bytes(out, text.data(), text.size(), err);
    // close_output stands first so that it runs even when the open or the write failed.
    return close_output(out, err) && ok;
}

bool print_stdout(const char* text)
{
    // fputs may only fill the buffer; a full disk can show up first at the flush.
    return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
}

} // namespace

int tada_main(int argc, char** argv)
{
    // GSL's default handler aborts the program. With it off, GSL routines return a status that the
    // caller can turn into a message.
    gsl_set_error_handler_off();
    // With these two signals ignored, a closed pipe or a file size limit makes the write fail with
    // an error instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    remove_temporaries_on_signals();
    TadaSettings s;
    Error err;
    switch (parse_tada_args(argc, argv, s, err)) {
    case TadaParse::help:
        return print_stdout(tada_usage()) ? 0 : exit_bad_input;
    case TadaParse::version:
        return print_stdout(ORVANE_VERSION_LINE) ? 0 : exit_bad_input;
    case TadaParse::error:
        print_error_as(program, err);
        return exit_bad_input;
    case TadaParse::run:
        break;
    }
    bool ok = false;
    try {
        ok = run_tada(s, err);
    } catch (const std::bad_alloc&) {
        set_error(err, "", 0, "out of memory");
    }
    if (!ok) {
        print_error_as(program, err);
        return exit_bad_input;
    }
    return 0;
}
