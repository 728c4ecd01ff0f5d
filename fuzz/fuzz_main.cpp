// libFuzzer driver shared by every target; ORVANE_FUZZ_ENTRY names the entry
// function of this executable (see targets.h).
#include <cstdio>
#include <unistd.h>

#include "fuzz_support.h"
#include "targets.h"

#ifndef ORVANE_FUZZ_ENTRY
#error "ORVANE_FUZZ_ENTRY must name the entry function"
#endif

// The whole-run target points stdout and stderr at capture files while the
// program runs; sanitizer reports must still reach the real stderr.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (__sanitizer_set_report_fd) {
        static int report_fd = ::dup(2);
        if (report_fd >= 0)
            __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(report_fd)));
    }
    fuzz_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ORVANE_FUZZ_ENTRY(data, size);
}
