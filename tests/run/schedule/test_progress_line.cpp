/*
 * Checks the progress line twice: as text worked out from counts, a fraction and seconds, and as
 * the bytes the real program sends to standard error. For the second, simulated inputs go into a
 * scratch directory and the program runs in a forked child on a pseudo-terminal, then again
 * through run_program with the same arguments. Both runs write their result under the same name,
 * so the first one's is read before the second starts.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run/schedule/progress_line.h"
#include "support/program_run.h"

namespace {

TEST(ProgressLine, Text)
{
    // The percentage follows the fraction, not the count: 1 of 4 regions at 0.1 reads 10%. The
    // times expected fit elapsed * (1 - fraction) / fraction, so 10 s at 0.25 gives 30 s and 1000
    // s at 0.1 gives 9000 s, or 2 h 30 min. A fraction of 1.5 reads as 100%.
    const struct {
        int32_t done, total;
        double fraction, elapsed;
        const char* want;
    } cases[] = {
        {0, 2500, 0.0, 0.0, "orvane: 0/2500 regions, 0%, estimating the time left"},
        {3, 2500, 0.2, 0.5, "orvane: 3/2500 regions, 20%, estimating the time left"},
        {10, 2500, 0.005, 30.0, "orvane: 10/2500 regions, 0%, estimating the time left"},
        {500, 2500, 0.25, 10.0, "orvane: 500/2500 regions, 25%, about 30 s left"},
        {1250, 2500, 0.5, 95.0, "orvane: 1250/2500 regions, 50%, about 1 min 35 s left"},
        {1, 4, 0.1, 1000.0, "orvane: 1/4 regions, 10%, about 2 h 30 min left"},
        {4, 4, 1.0, 12.0, "orvane: 4/4 regions, 100%, about 0 s left"},
        {4, 4, 1.5, 12.0, "orvane: 4/4 regions, 100%, about 0 s left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(progress_text(c.done, c.total, c.fraction, c.elapsed), c.want);
}

// Runs the program with standard error on a terminal (a pseudo-terminal
// read here) and standard output into a file; returns what the terminal got.
std::string run_on_terminal(const std::string& dir, const std::vector<std::string>& args,
                            int& status)
{
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return "<no pty>";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(master);
        const int out = ::open((dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(slave, 2);
        // _exit ends the child without running the exit handlers or flushing the stdio buffers it
        // copied from the test process.
        if (::chdir(dir.c_str()) != 0)
            ::_exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(ORVANE_BIN));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::unsetenv("GSL_RNG_TYPE");
        ::unsetenv("GSL_RNG_SEED");
        ::execv(ORVANE_BIN, argv.data());
        ::_exit(127);
    }
    ::close(slave);
    std::string got;
    char buf[4096];
    // The read fails only when no process holds the slave open, hence the parent closed its own
    // copy first. Waiting for the child before reading could hang, as a child blocked on a full
    // terminal buffer does not exit.
    for (;;) {
        const ssize_t k = ::read(master, buf, sizeof buf);
        if (k <= 0)
            break;  // EIO once the program has gone
        got.append(buf, static_cast<size_t>(k));
    }
    ::close(master);
    ::waitpid(pid, &status, 0);
    return got;
}

TEST(ProgressLine, ShownOnATerminalErasedAtTheEndNeverElsewhere)
{
    ScratchDir dir;
    const ProgramResult sim = run_program(
        ORVANE_SIMULATE_BIN, {"--trios", "50", "--variants", "200", "--regions", "20", "."},
        dir.path);
    ASSERT_EQ(sim.status, 0);
    for (const char* threads : {"1", "4"}) {
        const std::vector<std::string> args = {
            "--threads", threads, "pedigree.txt", "pass.txt", "regions.txt", "weights.txt",
            "res_", "men_", "200", "0.05", "0.05", "0", "1"};
        int status = -1;
        const std::string tty = run_on_terminal(dir.path, args, status);
        ASSERT_NE(tty, "<no pty>");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tty;
        const std::string head = "\rorvane: ";
        ASSERT_EQ(tty.compare(0, head.size(), head), 0) << tty;
        EXPECT_NE(tty.find(" regions, "), std::string::npos) << tty;
        // The end: the line blanked out and the cursor back at its start.
        const size_t last = tty.rfind('\r', tty.size() - 2);
        // Starting at size - 2 skips the final return. For a return, "abc", a return, three spaces
        // and a return, nine bytes, the search gives 4 and the first non-space after it is at 8,
        // the last byte.
        ASSERT_NE(last, std::string::npos);
        EXPECT_EQ(tty.back(), '\r');
        EXPECT_EQ(tty.find_first_not_of(' ', last + 1), tty.size() - 1) << tty;
        EXPECT_EQ(tty.find('\n'), std::string::npos) << tty;
        const std::string on_tty = read_file(dir.path + "/stdout");
        const std::string result = read_file(dir.path + "/res_0.050000_0.050000_0.txt");

        // Not a terminal: nothing on standard error, the same outputs.
        const ProgramResult r =
            run_program(ORVANE_BIN, args, dir.path, {{"GSL_RNG_TYPE", ""}, {"GSL_RNG_SEED", ""}});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, on_tty);
        EXPECT_EQ(read_file(dir.path + "/res_0.050000_0.050000_0.txt"), result);
    }
}

} // namespace
