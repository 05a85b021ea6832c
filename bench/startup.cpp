// Start-up: where the time from launch to the first picture goes, and the
// memory the start-up takes.
//
// Starts the demo program RUNS times (default 3) for each kind of run and
// prints the median of each start-up step's duration (from the program's
// --startup-times file, on the monotonic clock read here just before the
// launch), the time to the end of the run, the peak resident memory and the
// minor page faults:
//   shot      --shot 0 into a temporary file; the run ends by itself
//   realtime  a real-time run, stopped (SIGTERM, as a window's close) once
//             its first frame is swapped
// each cold (an empty shader cache of its own: every program variant is
// compiled by the driver) and warm (a cache filled by one run before).
//
// usage (needs a display or Xvfb):
//   cd build && ../scripts/headless.sh ./bench_startup [--runs N]
//       [--program PATH] [--resolution WxH] [--aa none|2x|4x|8x]
// PATH defaults to the build's demo/pluvos; the program reads its data file
// from its own folder.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The steps the program marks, in their order.
const char* const STEPS[] = {"main", "window", "data", "programs", "scenes", "music", "warm-up", "first-frame"};

double monotonic_seconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct RunResult {
    bool ok = false;
    std::map<std::string, double> step_end;  // seconds after launch
    double end = 0;                          // the process gone, seconds after launch
    double peak_mb = 0;
    long minor_faults = 0;
};

std::map<std::string, double> read_steps(const std::string& path, double launch) {
    std::map<std::string, double> steps;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string step;
        double seconds = 0;
        if (fields >> step >> seconds) steps[step] = seconds - launch;
    }
    return steps;
}

bool has_first_frame(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 12, "first-frame ") == 0) return true;
    return false;
}

// Runs the program once; `realtime` runs are stopped after their first frame.
RunResult run_once(const std::string& program, const std::vector<std::string>& args, bool realtime,
                   const std::string& cache_dir, const std::string& scratch) {
    RunResult result;
    const std::string times = scratch + "/startup-times.txt";
    unlink(times.c_str());
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back("--startup-times");
    all.push_back(times);
    if (!realtime) all.push_back("--shot"), all.push_back("0=" + scratch + "/shot.png");
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(&arg[0]);
    argv.push_back(nullptr);

    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
        if (strncmp(*e, "MESA_SHADER_CACHE_DIR=", 22) == 0 || strncmp(*e, "SDL_AUDIODRIVER=", 16) == 0) continue;
        env_strings.push_back(*e);
    }
    env_strings.push_back("MESA_SHADER_CACHE_DIR=" + cache_dir);
    env_strings.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    for (std::string& e : env_strings) envp.push_back(&e[0]);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const double launch = monotonic_seconds();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        fprintf(stderr, "bench_startup: cannot start %s: %s\n", program.c_str(), strerror(spawned));
        return result;
    }
    int status = 0;
    rusage usage{};
    if (realtime) {
        // Stop the run once its first frame is in; give up after a minute.
        while (!has_first_frame(times) && monotonic_seconds() - launch < 60) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                fprintf(stderr, "bench_startup: the real-time run ended before its first frame\n");
                return result;
            }
            usleep(2000);
        }
        kill(pid, SIGTERM);
    }
    if (wait4(pid, &status, 0, &usage) != pid) return result;
    result.end = monotonic_seconds() - launch;
    result.step_end = read_steps(times, launch);
    result.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    result.minor_faults = usage.ru_minflt;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && result.step_end.count("first-frame");
    if (!result.ok) fprintf(stderr, "bench_startup: a run failed (status %d)\n", status);
    return result;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string make_temp_dir(const char* stem) {
    std::string name = std::string("/tmp/") + stem + "-XXXXXX";
    if (!mkdtemp(&name[0])) {
        fprintf(stderr, "bench_startup: cannot make a temporary folder: %s\n", strerror(errno));
        exit(1);
    }
    return name;
}

void remove_tree(const std::string& path) {
    // Only the bench's own folders under /tmp, removed without a shell.
    pid_t pid = 0;
    const char* argv[] = {"rm", "-rf", "--", path.c_str(), nullptr};
    if (posix_spawnp(&pid, "rm", nullptr, nullptr, const_cast<char**>(argv), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

void print_row(const char* kind, const char* cache, const std::vector<RunResult>& runs) {
    printf("%-9s %-5s", kind, cache);
    for (const char* step : STEPS) {
        std::vector<double> durations;
        for (const RunResult& run : runs) {
            auto it = run.step_end.find(step);
            if (it == run.step_end.end()) continue;
            // Each step from the end of the step that ended last before it
            // (programs of another build may take them in another order).
            double before = 0;
            for (const auto& other : run.step_end)
                if (other.second < it->second) before = std::max(before, other.second);
            durations.push_back(it->second - before);
        }
        if (durations.empty()) {
            printf(" %8s", "-");
        } else {
            printf(" %8.3f", median(durations));
        }
    }
    std::vector<double> first, end, peak, faults;
    for (const RunResult& run : runs) {
        first.push_back(run.step_end.at("first-frame"));
        end.push_back(run.end);
        peak.push_back(run.peak_mb);
        faults.push_back(static_cast<double>(run.minor_faults));
    }
    printf(" %8.3f %8.3f %8.0f %9.0f\n", median(first), median(end), median(peak), median(faults));
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    std::string program = std::string(PLUVOS_DEMO_DIR) + "/pluvos";
    std::string resolution = "640x360";
    std::string aa = "none";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            fprintf(stderr, "bench_startup: %s needs a value\n", arg.c_str());
            return 2;
        }
        const std::string value = argv[++i];
        if (arg == "--runs") {
            runs = atoi(value.c_str());
            if (runs < 1) {
                fprintf(stderr, "bench_startup: --runs takes a positive number\n");
                return 2;
            }
        } else if (arg == "--program") {
            program = value;
        } else if (arg == "--resolution") {
            resolution = value;
        } else if (arg == "--aa") {
            aa = value;
        } else {
            fprintf(stderr, "bench_startup: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    if (access(program.c_str(), X_OK) != 0) {
        fprintf(stderr, "bench_startup: %s is not an executable program\n", program.c_str());
        return 1;
    }
    const std::vector<std::string> args = {"--windowed", "--resolution", resolution, "--aa", aa};
    const std::string scratch = make_temp_dir("pluvos-bench-startup");
    const std::string warm_cache = scratch + "/warm-cache";
    mkdir(warm_cache.c_str(), 0700);

    printf("%s, %s, anti-aliasing %s; medians of %d runs; seconds per step (each from the end of the one before)\n",
           program.c_str(), resolution.c_str(), aa.c_str(), runs);
    printf("%-9s %-5s", "run", "cache");
    for (const char* step : STEPS) printf(" %8s", step);
    printf(" %8s %8s %8s %9s\n", "to-first", "to-exit", "peak-MB", "minflt");

    int status = 0;
    for (const bool realtime : {false, true}) {
        const char* kind = realtime ? "realtime" : "shot";
        // Warm: one run fills the cache, then the measured runs.
        run_once(program, args, realtime, warm_cache, scratch);
        for (const bool cold : {true, false}) {
            std::vector<RunResult> results;
            for (int r = 0; r < runs; ++r) {
                std::string cache = warm_cache;
                if (cold) {
                    cache = scratch + "/cold-cache-" + std::to_string(r);
                    mkdir(cache.c_str(), 0700);
                }
                RunResult result = run_once(program, args, realtime, cache, scratch);
                if (cold) remove_tree(cache);
                if (!result.ok) {
                    status = 1;
                    continue;
                }
                results.push_back(result);
            }
            if (!results.empty()) print_row(kind, cold ? "cold" : "warm", results);
            fflush(stdout);
        }
    }
    remove_tree(scratch);
    return status;
}
