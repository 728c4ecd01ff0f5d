// orvane-report: reads a result file (and optionally the Mendelian error
// report and the variant table of the same run) and writes the HTML page.
#pragma once

// Exit status 0, or 2 after one error line on stderr.
int report_main(int argc, char** argv);
