// Starts a program, times it from exec to the first output line that matches a marker, lets it
// settle, then sums the memory of the program and every process below it (WebKit's web and
// network processes), and ends them all.
//
//   startup_measure [--settle MS] [--timeout MS] [--log FILE] --marker REGEX -- PROGRAM [ARGS...]
//
// Prints one line: "start_ms=<ms> uss_kib=<KiB> pss_kib=<KiB> dirty_kib=<KiB> processes=<n>
// cpu_ms=<ms> foreign=<n>". USS is Private_Clean + Private_Dirty; PSS adds each shared page
// divided among the processes that map it; dirty_kib is the Private_Dirty part of the USS, which
// other programs mapping the same libraries cannot lower. foreign counts the WebKit processes
// outside the tree when memory was read: they share library pages with the tree, so that its
// USS reads low (and its PSS a little low). cpu_ms is the processor time the tree had used when
// the marker came, which other load on the machine disturbs less than the wall time. Exits 1
// when the marker never came (the program's output is then in the log file, when one was
// given).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Args {
    std::string marker;
    int settle_ms = 3000;
    int timeout_ms = 30000;
    std::string log;
    std::vector<char*> command;
};

std::optional<Args> parse(int argc, char** argv) {
    Args args;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) return std::nullopt;
        if (arg == "--marker")
            args.marker = argv[++i];
        else if (arg == "--settle")
            args.settle_ms = std::atoi(argv[++i]);
        else if (arg == "--timeout")
            args.timeout_ms = std::atoi(argv[++i]);
        else if (arg == "--log")
            args.log = argv[++i];
        else
            return std::nullopt;
    }
    for (; i < argc; ++i) args.command.push_back(argv[i]);
    args.command.push_back(nullptr);
    if (args.marker.empty() || args.command.size() < 2) return std::nullopt;
    return args;
}

// Reads the merged output of the program until `deadline`, line by line.
class Output {
  public:
    Output(int fd, std::ofstream* log) : fd_(fd), log_(log) {}

    // The next complete line, or nothing once the deadline has passed or the pipe is closed.
    std::optional<std::string> line(Clock::time_point deadline) {
        while (true) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string text = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                if (log_ != nullptr) *log_ << text << '\n';
                return text;
            }
            if (closed_) return std::nullopt;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[4096];
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0)
                closed_ = true;
            else
                buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

  private:
    int fd_;
    std::ofstream* log_;
    std::string buffer_;
    bool closed_ = false;
};

// utime + stime of one process (and its threads) in milliseconds.
double cpu_ms(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 1));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    // Fields after the name: state is the 3rd of stat; utime and stime are the 14th and 15th.
    for (int i = 3; i <= 13; ++i) rest >> field;
    rest >> utime >> stime;
    return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct ProcessInfo {
    pid_t ppid = 0;
    bool webkit = false;  // one of WebKit's processes, whichever program started it
};

// Every live process with its parent; ended ones waiting to be reaped map nothing and are left
// out.
std::map<pid_t, ProcessInfo> process_table() {
    std::map<pid_t, ProcessInfo> table;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        // pid (comm) state ppid ...: comm may hold blanks and parentheses; ppid follows the last
        // ')'.
        const auto open = text.find('(');
        const auto close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 1));
        char state = 0;
        ProcessInfo info;
        rest >> state >> info.ppid;
        if (state == 'Z') continue;
        info.webkit = text.compare(open + 1, 6, "WebKit") == 0;
        table[std::stoi(name)] = info;
    }
    return table;
}

std::vector<pid_t> process_tree(pid_t root, const std::map<pid_t, ProcessInfo>& table) {
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (const auto& [pid, info] : table) {
            if (info.ppid == tree[i]) tree.push_back(pid);
        }
    }
    return tree;
}

std::vector<pid_t> process_tree(pid_t root) { return process_tree(root, process_table()); }

// WebKit processes alive outside the tree.
std::size_t foreign_webkit(const std::vector<pid_t>& tree,
                           const std::map<pid_t, ProcessInfo>& table) {
    return static_cast<std::size_t>(std::ranges::count_if(table, [&](const auto& entry) {
        return entry.second.webkit && std::ranges::find(tree, entry.first) == tree.end();
    }));
}

struct Memory {
    long clean_kib = 0;
    long dirty_kib = 0;
    long pss_kib = 0;

    Memory& operator+=(const Memory& other) {
        clean_kib += other.clean_kib;
        dirty_kib += other.dirty_kib;
        pss_kib += other.pss_kib;
        return *this;
    }
};

Memory memory_of(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    Memory memory;
    std::string line;
    while (std::getline(rollup, line)) {
        std::istringstream fields(line);
        std::string key;
        long value = 0;
        if (!(fields >> key >> value)) continue;
        if (key == "Private_Clean:") memory.clean_kib += value;
        if (key == "Private_Dirty:") memory.dirty_kib += value;
        if (key == "Pss:") memory.pss_kib += value;
    }
    return memory;
}

// Ends the program and its helpers and waits until all are gone, so that the next run does not
// share library pages with a straggler (which would lower its USS).
void end_tree(pid_t root) {
    const auto tree = process_tree(root);
    for (const pid_t pid : tree) kill(pid, SIGTERM);
    const auto alive = [&] {
        waitpid(root, nullptr, WNOHANG);
        for (const pid_t pid : tree) {
            if (kill(pid, 0) == 0) return true;
        }
        return false;
    };
    for (int i = 0; i < 75 && alive(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    for (const pid_t pid : tree) kill(pid, SIGKILL);
    for (int i = 0; i < 25 && alive(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
}

}  // namespace

int main(int argc, char** argv) {
    const auto args = parse(argc, argv);
    if (!args) {
        std::fputs(
            "usage: startup_measure [--settle MS] [--timeout MS] [--log FILE] "
            "--marker REGEX -- PROGRAM [ARGS...]\n",
            stderr);
        return 2;
    }
    const std::regex marker(args->marker);
    std::ofstream log_file;
    if (!args->log.empty()) log_file.open(args->log);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return 2;
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        execvp(args->command[0], args->command.data());
        std::perror("exec");
        _exit(127);
    }
    close(fds[1]);
    Output output(fds[0], args->log.empty() ? nullptr : &log_file);

    std::optional<double> start_ms;
    double start_cpu_ms = 0;
    const auto give_up = start + std::chrono::milliseconds(args->timeout_ms);
    while (const auto text = output.line(give_up)) {
        if (std::regex_search(*text, marker)) {
            start_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            for (const pid_t pid : process_tree(child)) start_cpu_ms += cpu_ms(pid);
            break;
        }
    }
    if (!start_ms) {
        end_tree(child);
        std::fputs("startup_measure: the marker never appeared\n", stderr);
        return 1;
    }
    // Keep draining the output while the program settles, so that it never blocks on the pipe.
    const auto settled = Clock::now() + std::chrono::milliseconds(args->settle_ms);
    while (output.line(settled)) {
    }
    const auto table = process_table();
    const auto tree = process_tree(child, table);
    Memory total;
    for (const pid_t pid : tree) total += memory_of(pid);
    const std::size_t foreign = foreign_webkit(tree, table);
    end_tree(child);
    std::printf(
        "start_ms=%.1f uss_kib=%ld pss_kib=%ld dirty_kib=%ld processes=%zu cpu_ms=%.0f "
        "foreign=%zu\n",
        *start_ms, total.clean_kib + total.dirty_kib, total.pss_kib, total.dirty_kib, tree.size(),
        start_cpu_ms, foreign);
    return 0;
}
