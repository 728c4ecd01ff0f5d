#include <string>
#include <vector>

#include "fuzz_support.h"
#include "base/diag/diag.h"
#include "run/input/read_values.h"
#include "base/text/token_reader.h"
#include "targets.h"

int fuzz_values(const uint8_t* data, size_t size)
{
    ByteSource in{data, size};
    const int32_t count = in.take() % 16;
    const uint8_t mode = in.take();
    const std::string file(in.rest());
    const std::string path = fuzz_path("values.txt");
    write_bytes(path, file);

    // The reference: the first `count` lines, each one whole decimal number
    // and nothing else.
    const RefTokens tokens = ref_tokenize(file);
    bool ref_ok = true;
    long ref_line = 0;
    std::vector<float> ref_values;
    for (int32_t i = 0; i < count && ref_ok; ++i) {
        float v = 0.0f;
        const long line = static_cast<long>(i) + 1;
        if (static_cast<size_t>(i) >= tokens.tokens.size()) {
            ref_ok = false;
            ref_line = tokens.last_line;
            break;
        }
        const RefToken& t = tokens.tokens[static_cast<size_t>(i)];
        ref_ok = t.line == line && ref_float(t.text, v) &&
                 ref_rest_of_line(file, t) == RefRest::blank;
        if (ref_ok)
            ref_values.push_back(v);
        else
            ref_line = line;
    }

    // The pass and the weight file share the reader; take either door, then
    // read again through a buffer of a few bytes, where every token crosses
    // refills: the values and lines must not change.
    for (int pass = 0; pass < 2; ++pass) {
        const size_t cap = 16 + ((mode >> 1) & 0x1f);
        std::vector<float> values(3, 42.0f);
        Error err;
        const bool ok = pass == 1 ? read_float_values(path, count, values, err, cap)
                        : (mode & 1) ? read_weight_file(path, count, values, err)
                                     : read_pass_file(path, count, values, err);
        if (pass == 1 && !ok && err.text.find("a token is longer than") != std::string::npos) {
            FUZZ_CHECK(tokens.longest >= cap, "a short token was called too long: " + err.text);
            continue;
        }
        FUZZ_CHECK(ok == ref_ok, std::string(ok ? "accepted" : "refused") + ": " + err.text);
        FUZZ_CHECK(ok != err.failed(), "status and message disagree: " + err.text);
        if (ok) {
            FUZZ_CHECK(values.size() == static_cast<size_t>(count), "wrong number of values");
            for (size_t i = 0; i < ref_values.size(); ++i)
                FUZZ_CHECK(same_float(values[i], ref_values[i]), "value " + std::to_string(i + 1));
        } else {
            FUZZ_CHECK(message_line(err.text, path) == ref_line,
                       "expected line " + std::to_string(ref_line) + ": " + err.text);
        }
    }
    return 0;
}
