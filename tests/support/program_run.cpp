#include "support/program_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ftw.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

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
        for (const std::string& d : dirs)
            ::nftw(d.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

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
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    temp_dirs().dirs.emplace_back(buf.data());
    return std::string(buf.data());
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string ScratchDir::file(const std::string& name, const std::string& content) const
{
    const std::string p = path + "/" + name;
    write_file(p, content);
    return p;
}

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
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

ProgramResult run_program(const std::string& exe, const std::vector<std::string>& args,
                          const std::string& dir,
                          const std::vector<std::pair<std::string, std::string>>& env)
{
    const std::string out_path = dir + "/.stdout";
    const std::string err_path = dir + "/.stderr";

    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        bool replaced = false;
        for (const auto& [name, value] : env)
            replaced = replaced || kv.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            envs.push_back(kv);
    }
    for (const auto& [name, value] : env)
        if (!value.empty())
            envs.push_back(name + "=" + value);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& kv : envs)
        envp.push_back(kv.data());
    envp.push_back(nullptr);

    // The child changes directory through a shell-free trampoline: posix_spawn
    // has no chdir action in this C library version, so run it via fork.
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in = ::open("/dev/null", O_RDONLY);
        int o = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0 || ::chdir(dir.c_str()) != 0)
            _exit(127);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::execve(exe.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0) {
    }
    ProgramResult r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    ::unlink(out_path.c_str());
    ::unlink(err_path.c_str());
    return r;
}
