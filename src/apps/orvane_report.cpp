#include "report/report_run.h"

int main(int argc, char** argv)
{
    return report_main(argc, argv);
}
