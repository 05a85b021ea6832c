// fork/exec based process control with output captured to temporary files.
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace {
// mkstemp creates the file along with the name, which reserves it; the descriptor is closed
// because the child opens the path again.
std::string temp_path() {
    char templ[] = "/tmp/pluvos-test-XXXXXX";
    int fd = mkstemp(templ);
    if (fd >= 0) close(fd);
    return templ;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Ends a child that is still running. SIGTERM first: the demo then ends as
// when it is asked to, removing its temporary files (a killed one leaves
// them in /tmp); SIGKILL when it has not ended within five seconds.
void end_child(pid_t pid, int* wstatus) {
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, wstatus, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    // Blocks until the killed child is reaped, so that no zombie is left and wstatus is filled in.
    waitpid(pid, wstatus, 0);
}
}  // namespace

Process::Process(Process&& other) noexcept
    : pid(other.pid), out_path(std::move(other.out_path)), err_path(std::move(other.err_path)) {
    // Leaves the source without a child, so its destructor neither kills the process nor removes
    // the files.
    other.pid = -1;
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        this->~Process();
        pid = other.pid;
        out_path = std::move(other.out_path);
        err_path = std::move(other.err_path);
        other.pid = -1;
    }
    return *this;
}

Process::~Process() {
    // Covers a moved-from or already waited-for object. The check does more than save work: kill
    // with pid -1 would signal every process the user may signal.
    if (pid <= 0) return;
    int wstatus = 0;
    end_child(pid, &wstatus);
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    pid = -1;
}

Process process_start(const std::vector<std::string>& argv, const std::string& workdir,
                      const std::vector<std::string>& env_extra) {
    Process p;
    p.out_path = temp_path();
    p.err_path = temp_path();
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        // _exit skips the exit handlers and stdio buffers copied from the parent. A caller sees
        // status 127 both for this and for a failed exec.
        if (!workdir.empty() && chdir(workdir.c_str()) != 0) _exit(127);
        int out = open(p.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(p.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // putenv keeps the pointer it is given, so each string is copied and left allocated until
        // exec replaces the process.
        for (const std::string& e : env_extra) putenv(strdup(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    p.pid = pid;
    return p;
}

bool process_running(const Process& p) {
    if (p.pid <= 0) return false;
    return waitpid(p.pid, nullptr, WNOHANG) == 0 && kill(p.pid, 0) == 0;
}

ProcessResult process_wait(Process* p, double timeout_s) {
    ProcessResult r;
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long>(timeout_s * 1000));
    int wstatus = 0;
    for (;;) {
        // Polled before the deadline is checked, so a child that has already ended counts as
        // finished even with a timeout of 0.
        pid_t done = waitpid(p->pid, &wstatus, WNOHANG);
        if (done == p->pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            end_child(p->pid, &wstatus);
            r.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // After a time-out the status stays -1, even if the child answered SIGTERM with a normal exit;
    // so does death by a signal.
    if (!r.timed_out && WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    // Read after the child has ended and before the files go, so a timed-out run still returns
    // what it wrote.
    r.out = slurp(p->out_path);
    r.err = slurp(p->err_path);
    unlink(p->out_path.c_str());
    unlink(p->err_path.c_str());
    // The child is reaped and its files are removed, so the destructor must do nothing.
    p->pid = -1;
    return r;
}

ProcessResult process_run(const std::vector<std::string>& argv, const std::string& workdir,
                          double timeout_s, const std::vector<std::string>& env_extra) {
    Process p = process_start(argv, workdir, env_extra);
    return process_wait(&p, timeout_s);
}
