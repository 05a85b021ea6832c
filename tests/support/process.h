// Runs programs from tests: the demo, the inspection tool, xdotool. No shell
// is involved, so arguments are passed exactly as given.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
    int status = -1;     // exit status, or -1 if it did not exit normally
    bool timed_out = false;
    std::string out;     // standard output
    std::string err;     // standard error
};

// A program running in the background. A test owns it: whichever way the
// test ends (a failed assertion returns early), the destructor kills a
// program still running and removes its output files, so no demo outlives
// its test. Movable, not copyable.
struct Process {
    int pid = -1;
    std::string out_path, err_path;

    Process() = default;
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();
};

// Starts `argv` (argv[0] is looked up in PATH when it has no slash) in
// `workdir` with `env_extra` ("NAME=value") added to the environment.
Process process_start(const std::vector<std::string>& argv, const std::string& workdir,
                      const std::vector<std::string>& env_extra = {});

// Waits up to `timeout_s` seconds; on time-out the process is killed.
ProcessResult process_wait(Process* p, double timeout_s);

// Whether it is still running.
bool process_running(const Process& p);

ProcessResult process_run(const std::vector<std::string>& argv, const std::string& workdir,
                          double timeout_s, const std::vector<std::string>& env_extra = {});
