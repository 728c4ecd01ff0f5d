/*
 * Runs programs as child processes for the tests, and keeps their scratch folders and files. Both
 * ways of starting a child prepare its arguments before the fork, so that the child only has to
 * open files, change directory and exec. A finished run is read back from files; a running one is
 * read through a pipe, which wait_for_output drains and stop_program closes. Output files have
 * fixed names inside the run's folder, so two programs must not run in the same folder at once.
 */
#include "support/program_run.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ftw.h>
#include <poll.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// remove deletes both files and empty directories. A result other than zero ends the nftw walk.
int remove_entry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// Every directory handed out is removed when the test program ends, unless
// ORVANE_KEEP_TEST_DIRS is set (to look at a failing test's files).
struct TempDirs {
    std::vector<std::string> dirs;
    ~TempDirs()
    {
        if (std::getenv("ORVANE_KEEP_TEST_DIRS"))
            return;
        // FTW_DEPTH visits the contents before their directory, which must be empty to be removed;
        // FTW_PHYS removes symbolic links instead of following them.
        for (const std::string& d : dirs)
            ::nftw(d.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

// Built on first use and destroyed at normal exit, which is when the folders are removed.
TempDirs& temp_dirs()
{
    static TempDirs dirs;
    return dirs;
}

} // namespace

std::string make_temp_dir()
{
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/orvane_test_XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable buffer ending in a null byte.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    temp_dirs().dirs.emplace_back(buf.data());
    return std::string(buf.data());
}

ScratchDir::~ScratchDir()
{
    // With an error code remove_all reports failure without throwing a filesystem error from the
    // destructor; the failure is ignored.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string ScratchDir::file(const std::string& name, const std::string& content) const
{
    const std::string p = path + "/" + name;
    write_file(p, content);
    return p;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

bool file_exists(const std::string& path)
{
    // stat follows links, so a directory counts as existing and a link to nothing does not.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

namespace {

// argv and environment of a child, owned here so that the pointers live.
struct ChildArgs {
    std::vector<std::string> envs;
    // These pointers lead into the caller's exe and args, which must outlive this struct; only the
    // environment strings are held here.
    std::vector<char*> argv;
    std::vector<char*> envp;
};

void build_child_args(ChildArgs& c, const std::string& exe, const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& env)
{
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        bool replaced = false;
        // Comparing with the = included keeps TMP from matching TMPDIR=/x.
        for (const auto& [name, value] : env)
            replaced = replaced || kv.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            c.envs.push_back(kv);
    }
    // An empty value removes the variable: the inherited entry was dropped above and none is
    // added.
    for (const auto& [name, value] : env)
        if (!value.empty())
            c.envs.push_back(name + "=" + value);
    c.argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& a : args)
        c.argv.push_back(const_cast<char*>(a.c_str()));
    c.argv.push_back(nullptr);
    // Pointers are taken only once envs is complete, since growing it could move the strings.
    for (std::string& kv : c.envs)
        c.envp.push_back(kv.data());
    c.envp.push_back(nullptr);
}

// In the child: standard input from /dev/null, output to out_fd (or out_path),
// errors to err_path, then the program in dir. Never returns.
[[noreturn]] void exec_child(const ChildArgs& c, const std::string& exe, const std::string& dir,
                             int out_fd, const std::string& out_path, const std::string& err_path)
{
    // The files are opened before chdir because their paths may be relative to the parent's
    // directory. A relative exe, by contrast, is looked up from dir.
    int in = ::open("/dev/null", O_RDONLY);
    int o = out_fd >= 0 ? out_fd : ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0 || ::chdir(dir.c_str()) != 0)
        _exit(127);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::execve(exe.c_str(), c.argv.data(), c.envp.data());
    // Reached only when execve fails. _exit skips the destructors of static objects, so the forked
    // copy does not delete the test's folders. The test sees status 127.
    _exit(127);
}

// Waits again when a signal interrupts the call. The pid must be a child not yet waited for.
int wait_status(pid_t pid)
{
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0) {
    }
    // A child ended by a signal gives 128 plus its number, as in a shell: SIGTERM, 15, gives 143.
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

} // namespace

ProgramResult run_program(const std::string& exe, const std::vector<std::string>& args,
                          const std::string& dir,
                          const std::vector<std::pair<std::string, std::string>>& env)
{
    const std::string out_path = dir + "/.stdout";
    const std::string err_path = dir + "/.stderr";
    ChildArgs c;
    build_child_args(c, exe, args, env);
    // The child changes directory through a shell-free trampoline: posix_spawn
    // has no chdir action in this C library version, so run it via fork.
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0)
        exec_child(c, exe, dir, -1, out_path, err_path);
    ProgramResult r;
    // Output goes to files, so the child cannot block on a full pipe while nobody reads during
    // this wait.
    r.status = wait_status(pid);
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    ::unlink(out_path.c_str());
    ::unlink(err_path.c_str());
    return r;
}

RunningProgram start_program(const std::string& exe, const std::vector<std::string>& args,
                             const std::string& dir,
                             const std::vector<std::pair<std::string, std::string>>& env)
{
    ChildArgs c;
    build_child_args(c, exe, args, env);
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(fds[0]);
        exec_child(c, exe, dir, fds[1], "", dir + "/.stderr");
    }
    ::close(fds[1]);
    // The parent's write end is closed by now, so reading reaches end of file once the child's
    // side is gone.
    RunningProgram p;
    p.pid = pid;
    p.out_fd = fds[0];
    return p;
}

// Searches everything read so far, so text split across two reads is found, and text that arrived
// earlier succeeds without reading.
bool wait_for_output(RunningProgram& p, const std::string& text, int timeout_seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    while (p.out.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        struct pollfd pfd = {p.out_fd, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the deadline check above decides.
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buf[4096];
        const ssize_t got = ::read(p.out_fd, buf, sizeof buf);
        // End of file means the text can no longer come, so there is no need to wait for the
        // deadline.
        if (got <= 0)
            return false;
        p.out.append(buf, static_cast<size_t>(got));
    }
    return true;
}

// Call it once per started program: it reaps the child and gives up the pid and the pipe. The
// signal must be one that ends the program, as the wait has no time limit.
int stop_program(RunningProgram& p, int signal)
{
    ::kill(p.pid, signal);
    const int status = wait_status(p.pid);
    ::close(p.out_fd);
    p.pid = -1;
    p.out_fd = -1;
    return status;
}

std::string without_run_notes(const std::string& err)
{
    std::string kept;
    size_t from = 0;
    while (from < err.size()) {
        size_t nl = err.find('\n', from);
        // Moves past the newline. A last line without one ends at the text's end; adding 1 to npos
        // would wrap to 0 and start over.
        nl = nl == std::string::npos ? err.size() : nl + 1;
        const std::string line = err.substr(from, nl - from);
        from = nl;
        const bool warning = line.rfind("orvane: warning: ", 0) == 0;
        // Both parts must match, so other lines starting with the program's name, such as errors,
        // are kept.
        const bool counts = line.rfind("orvane: ", 0) == 0 &&
                            line.find(" regions skipped (fewer than ") != std::string::npos;
        if (!warning && !counts)
            kept += line;
    }
    return kept;
}

// Empty fields are kept except after a final separator: "a,,b," gives a, an empty string and b,
// and an empty input gives no fields.
std::vector<std::string> split_on(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string f;
    std::istringstream in(s);
    while (std::getline(in, f, sep))
        out.push_back(f);
    return out;
}
