#pragma once

// The whole program; returns the exit status (0 after a complete run).
// force_plain selects the reference loops whatever the options say.
int orvane_main(int argc, char** argv, bool force_plain = false);
