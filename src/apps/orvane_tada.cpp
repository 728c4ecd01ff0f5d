/*
 * Hands the command line to tada_main and exits with its result.
 */
#include "run/tada/tada_main.h"

int main(int argc, char** argv)
{
    return tada_main(argc, argv);
}
