// The same program with the reference loops only: the baseline that the
// benchmarks and the equality tests compare the fast paths with.
#include "run/driver/run.h"

int main(int argc, char** argv)
{
    return orvane_main(argc, argv, true);
}
