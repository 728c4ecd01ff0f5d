// orvane-tada: TADA Bayes factors and q-values of a count table.
#pragma once

int tada_main(int argc, char** argv);
