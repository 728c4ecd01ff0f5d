#include <string>

#include "fuzz_support.h"
#include "base/diag/diag.h"
#include "base/text/line_count.h"
#include "targets.h"

namespace {

// Inputs that are not regular files: refused, never waited on.
void check_not_regular()
{
    const std::string paths[] = {fuzz_path("adir"), fuzz_path("afifo"), fuzz_path("missing")};
    for (const std::string& p : paths) {
        int64_t lines = -7;
        Error err;
        FUZZ_CHECK(!count_lines(p, lines, err), p + " was counted");
        FUZZ_CHECK(message_line(err.text, p) == 0, "message does not name " + p + ": " + err.text);
        FUZZ_CHECK(number_of_lines(p.c_str()) == 0, p + " does not count 0");
    }
    FUZZ_CHECK(number_of_lines(nullptr) == -1, "a null path does not count -1");
}

} // namespace

int fuzz_line_count(const uint8_t* data, size_t size)
{
    ByteSource in{data, size};
    const uint8_t mode = in.take();
    if (mode == 0x06) {
        check_not_regular();
        return 0;
    }
    // Rarely: move the fuzzed tail across the 1 MiB read block. A megabyte is
    // slow to read with every comparison traced, so such inputs skip the
    // second count and the reference counts the filler by its length.
    const bool padded = mode == pad_mode;
    std::string file = padded ? boundary_padding(in.take(), size_t{1} << 20) : std::string();
    const int64_t pad_lines = !file.empty() && file[0] == '\n' ? static_cast<int64_t>(file.size()) : 0;
    const size_t pad_len = file.size();
    file += in.rest();
    const std::string path = fuzz_path("lines.txt");
    write_bytes(path, file);

    // LF bytes plus one for a last line without one; the filler is all LF or
    // all blanks, so its share is known from its length.
    const std::string_view tail = std::string_view(file).substr(pad_len);
    const int64_t expected = !tail.empty() ? pad_lines + ref_line_count(tail)
                             : pad_lines != 0 ? pad_lines
                                              : (pad_len != 0 ? 1 : 0);
    int64_t lines = -1;
    Error err;
    FUZZ_CHECK(count_lines(path, lines, err), "a regular file was not counted: " + err.text);
    FUZZ_CHECK(!err.failed(), "error set on success: " + err.text);
    FUZZ_CHECK(lines == expected,
               "counted " + std::to_string(lines) + " lines, expected " + std::to_string(expected));
    if (!padded)
        FUZZ_CHECK(number_of_lines(path.c_str()) == static_cast<int32_t>(expected),
                   "number_of_lines disagrees with count_lines");
    // The count that sizes a run before its file is read refuses a lone CR
    // where it is; the filler holds none.
    const long cr_line = ref_lone_cr_line(tail);
    int64_t record_lines = -1;
    Error record_err;
    FUZZ_CHECK(count_record_lines(path, record_lines, record_err) == (cr_line == 0),
               "lone CR on line " + std::to_string(cr_line) + ": " + record_err.text);
    FUZZ_CHECK(record_lines == expected, "count_record_lines disagrees with count_lines");
    if (cr_line > 0)
        FUZZ_CHECK(message_line(record_err.text, path) == cr_line + pad_lines,
                   "lone CR on line " + std::to_string(cr_line) + ": " + record_err.text);
    return 0;
}
