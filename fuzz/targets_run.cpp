/*
 * Turns one fuzz input into four input files and a command line, runs the program in-process, and
 * checks what a run leaves behind and whether different ways of running agree. fuzz_run decodes
 * the bytes into a Setup; run_once writes the files, calls orvane_main under Capture and returns
 * an Outcome; the fast and plain Outcomes are compared byte for byte. With separate, ordinary
 * outputs, check_shards repeats the work in two shards against the fast run. The runs share one
 * scratch folder, so a run's files are read into memory and the folder cleaned before the next run
 * starts.
 */
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "run/driver/config.h"
#include "run/driver/run.h"
#include "fuzz_support.h"
#include "run/shard/part_name.h"
#include "targets.h"

namespace {

// Points stdout and stderr at capture files for one run of the program and
// puts them back afterwards, also when a check throws.
class Capture {
public:
    Capture()
    {
        // Text still buffered goes to whatever descriptor 1 or 2 is at flush time, so without
        // this, earlier output would land in the capture files.
        std::fflush(stdout);
        std::fflush(stderr);
        // dup2 below closes the old descriptors 1 and 2; these copies keep the real streams open
        // for restore().
        saved_[0] = ::dup(1);
        saved_[1] = ::dup(2);
        const std::string names[2] = {fuzz_path(".stdout"), fuzz_path(".stderr")};
        for (int i = 0; i < 2; ++i) {
            int fd = ::open(names[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ::dup2(fd, i + 1);
            ::close(fd);
        }
        // The stream's error flag outlives a change of descriptor, so an earlier failed write
        // would otherwise still show in ferror during this run.
        std::clearerr(stdout);
    }
    ~Capture() { restore(); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Flushes while the descriptors still point at the capture files, so the last buffered text
    // reaches them, then puts the saved descriptors back.
    void restore()
    {
        // After the first call saved_[0] is -1, so a second call, such as the destructor's after
        // an explicit one, does nothing.
        if (saved_[0] < 0)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        for (int i = 0; i < 2; ++i) {
            ::dup2(saved_[i], i + 1);
            ::close(saved_[i]);
            saved_[i] = -1;
        }
        std::clearerr(stdout);
    }

private:
    int saved_[2] = {-1, -1};
};

// One decoded input. args[0] to args[3] stay empty, because put_inputs supplies the four paths;
// args[4] to args[10] are passed on as they stand.
struct Setup {
    std::string files[4];   // pedigree, pass, regions, weights
    std::string args[11];
    int input_kind = 0;     // 0 regular, 1 directory, 2 missing, 3 FIFO
    // Index into files of the input to replace; it matters only when input_kind is not 0.
    int which_input = 0;
    int out_mode = 0;       // 0 apart, 1 one prefix, 2 missing folder, 3 /dev/full
    // In out_mode 3, tells which output name becomes the link to /dev/full: the result if true,
    // else the report.
    bool full_result = false;
    // The value of args[9] as a number, or -1 if that text is no 32-bit integer.
    int32_t ro = 0;
    std::string result_name, report_name;
};

// What one run left behind. result and report also stay empty when the name is the /dev/full link,
// and report when both outputs share one name, so has_result and has_report tell whether the name
// existed.
struct Outcome {
    int status = -1;
    std::string out, err, result, report;
    bool has_result = false, has_report = false;
};

bool exists(const std::string& path)
{
    // lstat looks at the link itself, so a link to /dev/full counts as existing without being
    // followed.
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

size_t count_lines_starting(const std::string& text, const std::string& start)
{
    size_t c = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        // compare clips at the end of the text, so a last line shorter than start is simply
        // unequal. A last line without LF is counted too.
        c += text.compare(pos, start.size(), start) == 0;
        pos = end + 1;
    }
    return c;
}

// Counts LF characters, so an unterminated last line is not counted, unlike in
// count_lines_starting.
size_t count_lf(const std::string& text)
{
    size_t c = 0;
    for (char ch : text)
        c += ch == '\n';
    return c;
}

// The lines of a good run's stderr that are warnings (keep_warnings) or its
// closing count of the regions without a result, which a shard makes over
// its own regions, dropped.
std::string drop_run_notes(const std::string& err, bool keep_warnings)
{
    std::string kept;
    size_t from = 0;
    while (from < err.size()) {
        size_t nl = err.find('\n', from);
        // Moves past the LF so that the kept line still has it; callers count and compare line
        // ends.
        nl = nl == std::string::npos ? err.size() : nl + 1;
        const std::string line = err.substr(from, nl - from);
        from = nl;
        const bool warning = line.rfind("orvane: warning: ", 0) == 0;
        const bool counts = line.rfind("orvane: ", 0) == 0 &&
                            line.find(" regions skipped (fewer than ") != std::string::npos;
        if (!counts && (keep_warnings || !warning))
            kept += line;
    }
    return kept;
}

// Writes the four inputs and returns the eleven arguments naming them.
std::vector<std::string> put_inputs(const Setup& s, std::string (&paths)[4])
{
    static const char* const names[4] = {"ped.txt", "pass.txt", "regions.txt", "weights.txt"};
    for (int i = 0; i < 4; ++i) {
        paths[i] = fuzz_path(names[i]);
        write_bytes(paths[i], s.files[i]);
    }
    // Only the path in the arguments changes; the regular file written above stays in the folder.
    // With input_kind 2 and which_input 1, the second argument names "missing" while pass.txt lies
    // unused.
    if (s.input_kind != 0) {
        static const char* const special[4] = {"", "adir", "missing", "afifo"};
        paths[s.which_input] = fuzz_path(special[s.input_kind]);
    }
    std::vector<std::string> args(paths, paths + 4);
    for (int i = 4; i < 11; ++i)
        args.push_back(s.args[i]);
    return args;
}

// orvane OPTIONS... ARGS..., with stdout and stderr captured in o.
void run_program(const std::vector<std::string>& options, const std::vector<std::string>& args,
                 bool plain, Outcome& o)
{
    std::vector<std::string> argv_text = {"orvane"};
    if (fuzz_one_thread())
        argv_text.insert(argv_text.end(), {"--threads", "1"});
    argv_text.insert(argv_text.end(), options.begin(), options.end());
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv_text, which must not grow or change until
    // orvane_main returns. The closing null is not part of the count passed, as with main's argv.
    std::vector<char*> argv;
    for (std::string& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    {
        // The inner scope ends the capture before the files are read; otherwise text still in the
        // stdio buffers would be missing from o.
        Capture cap;
        o.status = orvane_main(static_cast<int>(argv_text.size()), argv.data(), plain);
    }
    o.out = read_bytes(fuzz_path(".stdout"));
    o.err = read_bytes(fuzz_path(".stderr"));
}

Outcome run_once(const Setup& s, bool plain)
{
    std::string paths[4];
    const std::vector<std::string> args = put_inputs(s, paths);
    if (s.out_mode == 3 &&
        ::symlink("/dev/full", (s.full_result ? s.result_name : s.report_name).c_str()) != 0)
        fuzz_fail("cannot make the /dev/full link");

    Outcome o;
    run_program({}, args, plain, o);
    // For triage: ORVANE_FUZZ_SHOW=1 shows what each run of the program did.
    if (const char* show = std::getenv("ORVANE_FUZZ_SHOW"); show && *show == '1')
        std::fprintf(stderr, "[%s] status %d\n%s%s", plain ? "plain" : "fast", o.status,
                     o.out.c_str(), o.err.c_str());
    // Never read through the link: /dev/full reads as endless zeros.
    const bool linked_result = s.out_mode == 3 && s.full_result;
    // The link replaces exactly one output in mode 3; the other is an ordinary file and is still
    // read and checked.
    const bool linked_report = s.out_mode == 3 && !s.full_result;
    o.has_result = exists(s.result_name);
    o.has_report = exists(s.report_name);
    if (o.has_result && !linked_result)
        o.result = read_bytes(s.result_name);
    // With one shared name, the file's text is kept as the result alone.
    if (o.has_report && !linked_report && s.report_name != s.result_name)
        o.report = read_bytes(s.report_name);

    // The run's own properties.
    FUZZ_CHECK(o.status == 0 || o.status == 2, "exit status " + std::to_string(o.status));
    if (o.status != 0) {
        // Warnings about the settings come before the input is read.
        const std::string msg = drop_run_notes(o.err, false);
        // "orvane: error: " is 15 characters long. The first comparison also guards msg.back(),
        // which must not be called on an empty string.
        FUZZ_CHECK(msg.compare(0, 15, "orvane: error: ") == 0 && count_lf(msg) == 1 &&
                       msg.back() == '\n',
                   "a failed run must print exactly one message line: " + o.err);
        // True if the message goes on with an input's path followed by ":" or " line ". Matching
        // what follows the path keeps one path from matching a longer one that starts with it.
        bool input_fault = false;
        for (const std::string& p : paths)
            if (msg.size() > 15)
                input_fault = input_fault || msg.compare(15, p.size() + 1, p + ":") == 0 ||
                              msg.compare(15, p.size() + 6, p + " line ") == 0;
        // In mode 3 the link exists before the program starts, so finding the name would say
        // nothing about what the run wrote.
        if (input_fault && s.out_mode != 3)
            FUZZ_CHECK(!o.has_result && !o.has_report,
                       "an output file was written before an input was refused: " + o.err);
    } else {
        FUZZ_CHECK(drop_run_notes(o.err, false).empty(), "a good run wrote to stderr: " + o.err);
        // fuzz_run also makes 2 and -1; a run with either has to end in the error branch.
        FUZZ_CHECK(s.ro == 0 || s.ro == 1, "a run with statistic type " + std::to_string(s.ro));
        FUZZ_CHECK(s.input_kind == 0, "a run with an input that is not a regular file");
        FUZZ_CHECK(s.out_mode != 2, "a run wrote into a missing folder");
        FUZZ_CHECK(o.out.compare(0, 18, "Orvane Version 2 \n") == 0, "no banner");
        const size_t v = o.out.find("Number of Variants = ");
        FUZZ_CHECK(v != std::string::npos, "no variant count");
        // "Number of Variants = " is 21 characters long, so the parse starts at the number itself
        // and stops at the first character that is no digit.
        const long nall = std::strtol(o.out.c_str() + v + 21, nullptr, 10);
        const size_t tested = count_lines_starting(o.out, "Processing ");
        // Eleven fixed lines plus one progress line for each region tested: 3 tested regions make
        // 14 line ends.
        FUZZ_CHECK(count_lf(o.out) == 11 + tested, "stray standard output");
        FUZZ_CHECK(o.has_result && o.has_report, "an output file is missing");
        // Writes to /dev/full fail for lack of space, so status 0 is right only if there was no
        // result line to write. The report check below applies the same rule to the variant count.
        if (linked_result)
            FUZZ_CHECK(tested == 0, "result lines written to a full device went unnoticed");
        else
            FUZZ_CHECK(count_lf(o.result) == tested &&
                           (o.result.empty() || o.result.back() == '\n'),
                       "result lines do not match the progress lines");
        if (linked_report)
            FUZZ_CHECK(nall == 0, "report lines written to a full device went unnoticed");
        else if (s.report_name != s.result_name)
            FUZZ_CHECK(count_lf(o.report) == static_cast<size_t>(nall) &&
                           count_lines_starting(o.report, "For marker ") ==
                               static_cast<size_t>(nall),
                       "the report does not hold one line per variant");
    }
    clean_fuzz_dir();
    return o;
}

// The banner (up to the first progress line) and the progress lines.
std::pair<std::string, std::string> split_progress(const std::string& out)
{
    // Without a progress line, the whole output is the banner and the second half is empty.
    const size_t at = out.find("Processing ");
    if (at == std::string::npos)
        return {out, ""};
    return {out.substr(0, at), out.substr(at)};
}

// Shards 1/2 and 2/2 against the whole run: the same status and message;
// after a good run its result lines split over the two parts, its progress
// lines over the two outputs, its report from shard 1 alone.
void check_shards(const Setup& s, const Outcome& whole)
{
    // Filled in shard order, 1 then 2, so plain concatenation must give back the whole run's text.
    std::string joined, joined_progress;
    const auto [banner, progress] = split_progress(whole.out);
    for (int k = 1; k <= 2; ++k) {
        const std::string label = "shard " + std::to_string(k) + "/2: ";
        std::string paths[4];
        // run_once cleaned the folder, and so does each pass of this loop, so the inputs have to
        // be written again.
        const std::vector<std::string> args = put_inputs(s, paths);
        Outcome o;
        run_program({"--shard", std::to_string(k) + "/2"}, args, false, o);
        const std::string part = part_name(s.result_name, ShardSpec{k, 2, true});
        const bool has_part = exists(part);
        const bool has_report = exists(s.report_name);
        const std::string part_text = has_part ? read_bytes(part) : "";
        const std::string report_text = has_report ? read_bytes(s.report_name) : "";
        // Everything needed from the files is in strings by now, and the checks below use those
        // alone.
        clean_fuzz_dir();
        FUZZ_CHECK(o.status == whole.status, label + "exit status differs from the whole run");
        FUZZ_CHECK(o.status != 0 ? o.err == whole.err
                                 : drop_run_notes(o.err, true) == drop_run_notes(whole.err, true),
                   label + "message differs from the whole run: " + o.err);
        // A failure must leave neither a part nor a report, and there is nothing to join.
        if (o.status != 0) {
            FUZZ_CHECK(!has_part && !has_report, label + "an output of a failed run");
            continue;
        }
        const auto [b, p] = split_progress(o.out);
        FUZZ_CHECK(b == banner, label + "banner differs from the whole run");
        FUZZ_CHECK(has_part, label + "no part file");
        FUZZ_CHECK(has_report == (k == 1), label + "the report belongs to shard 1 alone");
        if (k == 1 && s.report_name != s.result_name)
            FUZZ_CHECK(report_text == whole.report, label + "report differs from the whole run");
        joined += part_text;
        joined_progress += p;
    }
    if (whole.status == 0) {
        FUZZ_CHECK(joined == whole.result, "the joined parts differ from the result file");
        FUZZ_CHECK(joined_progress == progress, "the shards' progress lines differ");
    }
}

} // namespace

int fuzz_run(const uint8_t* data, size_t size)
{
    static const char* const maf_texts[8] = {"0.5", "1", "0.01", "0.3", "0", "1e-1", "nan", "abc"};
    static const char* const mendel_texts[8] = {"0.5", "1", "0", "0.05", "2", "-1", "inf", "x"};
    ByteSource in{data, size};
    Setup s;
    // The declarators are evaluated from left to right, so h0 is the input's first byte;
    // reordering them would change what existing inputs mean.
    const uint8_t h0 = in.take(), h1 = in.take(), h2 = in.take(), h3 = in.take(),
                  h4 = in.take(), h5 = in.take();
    const int32_t n_perm = h0 % 6;
    // Remainders 0 to 2 give 0, 3 to 5 give 1, 6 gives 2 and 7 gives -1, so most inputs get a type
    // that can run.
    s.ro = h1 % 8 < 3 ? 0 : h1 % 8 < 6 ? 1 : h1 % 8 == 6 ? 2 : -1;
    // Ranges from -1 to 6, which includes values at and below zero.
    const int32_t min_variants = (h4 & 7) - 1;
    s.out_mode = (h4 >> 3) & 3;
    s.full_result = (h4 & 0x20) != 0;
    // The top three bits: 0 to 4 keep regular files, 5 to 7 become kinds 1 to 3. For h5 = 0xC1
    // they are 6, so kind 2, and the low bits choose input 1.
    s.input_kind = h5 >> 5 <= 4 ? 0 : (h5 >> 5) - 4;
    s.which_input = h5 & 3;

    const std::string dir = fuzz_dir();
    s.args[4] = s.out_mode == 1 ? dir + "/same_" : s.out_mode == 2 ? dir + "/nodir/res_"
                                                                   : dir + "/res_";
    s.args[5] = s.out_mode == 1 ? dir + "/same_" : dir + "/men_";
    s.args[6] = std::to_string(n_perm);
    s.args[7] = maf_texts[h2 % 8];
    s.args[8] = mendel_texts[h3 % 8];
    s.args[9] = std::to_string(s.ro);
    s.args[10] = std::to_string(min_variants);
    std::string_view rest = in.rest();
    if (h5 & 0x10) {
        // The two cut-offs, the statistic type and the least variant count
        // as free text: the first line, split at blanks.
        const size_t eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        // "0.3 0.05 1 4" fills args[7] to args[10]. A shorter line leaves the later defaults in
        // place, and two blanks in a row give an empty argument.
        for (int a = 7; a <= 10 && !line.empty(); ++a) {
            const size_t blank = line.find(' ');
            s.args[a] = std::string(line.substr(0, blank));
            line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        }
        // NUL cannot pass through an argument vector.
        for (int a = 7; a <= 10; ++a)
            s.args[a] = s.args[a].c_str();
        // Keeps s.ro in step with the replaced text, since the output names and run_once's checks
        // depend on it.
        if (!convert_int_arg(s.args[9].c_str(), s.ro))
            s.ro = -1;   // refused: not a 32-bit integer
    }
    // Has to follow the free-text step: the names are made from the final arguments, and run_once
    // looks for the outputs under them.
    const float maf = convert_decimal_arg(s.args[7].c_str());
    const float mendel = convert_decimal_arg(s.args[8].c_str());
    s.result_name = make_output_name(s.args[4], maf, mendel, s.ro);
    s.report_name = make_output_name(s.args[5], maf, mendel, s.ro);

    // The four files, separated by lines "~~~".
    for (int i = 0; i < 3; ++i) {
        // Without a separator the rest goes to the current file and the later ones are empty. The
        // match needs no line start, so "ab~~~" before an LF leaves "ab" in this file.
        const size_t sep = rest.find("~~~\n");
        s.files[i] = std::string(rest.substr(0, sep));
        rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 4);
    }
    s.files[3] = std::string(rest);

    // The fast paths and the reference loops must agree to the byte.
    const Outcome fast = run_once(s, false);
    const Outcome plain = run_once(s, true);
    FUZZ_CHECK(fast.status == plain.status, "exit status differs with --plain");
    FUZZ_CHECK(fast.out == plain.out, "standard output differs with --plain");
    FUZZ_CHECK(fast.err == plain.err, "standard error differs with --plain");
    FUZZ_CHECK(fast.result == plain.result, "result file differs with --plain");
    FUZZ_CHECK(fast.report == plain.report, "report differs with --plain");
    // Output names and write failures are the whole run's; shards write others.
    if (s.out_mode == 0)
        check_shards(s, fast);
    return 0;
}
