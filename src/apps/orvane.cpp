#include "run/driver/run.h"

int main(int argc, char** argv)
{
    return orvane_main(argc, argv);
}
