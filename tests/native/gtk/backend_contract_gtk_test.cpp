// The backend contract (backend_contract_cases.hpp) on the GTK backend, with real pages in
// WebKit under an Xvfb display of the test's own, never the user's. GTK allows one backend per
// process, on the thread that made it: main() makes it and runs its loop, and the cases run on a
// second thread in the table's order, the last of them ending the loop.
#include <fcntl.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "backend_contract_cases.hpp"
#include "vexil/gtk.hpp"

namespace kestrel::testing::contract {
namespace {

// Registers one handler, reports its number, and posts back the payload of every event it gets;
// the event "reload" makes it load the page again.
constexpr const char* kTestPage = R"(<!doctype html>
<meta charset="utf-8">
<script>
  const ipc = window.vexilIpc;
  const id = ipc.addHandler(({ event, payload }) => {
    if (event === 'reload') location.reload();
    else ipc.post(JSON.stringify({ got: payload }));
  });
  ipc.post(JSON.stringify({ ready: id }));
</script>
)";

std::string system_error(const std::string& what, int error) {
    return what + ": " + std::generic_category().message(error);
}

// An Xvfb server on a free display number, which it reports through a pipe; stopped with this.
class VirtualDisplay {
  public:
    static std::expected<VirtualDisplay, std::string> start() {
        std::array<int, 2> fds{};
        if (::pipe2(fds.data(), O_CLOEXEC) != 0)
            return std::unexpected(system_error("pipe", errno));
        const int read_end = fds[0];
        const int write_end = fds[1];
        // Only the server keeps the write end, under its own number.
        ::fcntl(write_end, F_SETFD, 0);
        const std::string fd_text = std::to_string(write_end);
        std::array<std::string, 8> args{"Xvfb", "-displayfd",   fd_text,     "-screen",
                                        "0",    "1280x1024x24", "-nolisten", "tcp"};
        std::array<char*, args.size() + 1> argv{};
        for (std::size_t i = 0; i < args.size(); ++i) argv[i] = args[i].data();
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The server goes with this process, even when a case crashes it.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(write_end);
        if (pid < 0) {
            ::close(read_end);
            return std::unexpected(system_error("cannot start Xvfb", errno));
        }
        VirtualDisplay display(pid);
        std::string number;
        pollfd readable{read_end, POLLIN, 0};
        char c = 0;
        while (::poll(&readable, 1, 10'000) == 1 && ::read(read_end, &c, 1) == 1 && c != '\n')
            number += c;
        ::close(read_end);
        if (number.empty()) return std::unexpected("Xvfb reported no display (is it installed?)");
        display.name_ = ":" + number;
        return display;
    }

    VirtualDisplay(VirtualDisplay&& other) noexcept
        : pid_(std::exchange(other.pid_, -1)), name_(std::move(other.name_)) {}
    VirtualDisplay& operator=(VirtualDisplay&&) = delete;
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

    const std::string& name() const { return name_; }

  private:
    explicit VirtualDisplay(pid_t pid) : pid_(pid) {}

    pid_t pid_;
    std::string name_;
};

// A home and XDG folders of the run's own, removed with this.
class TempHome {
  public:
    static std::expected<TempHome, std::string> make() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "backend-contract-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return std::unexpected(system_error("mkdtemp", errno));
        TempHome home(pattern);
        const auto& root = home.root_;
        const std::array<std::pair<const char*, std::filesystem::path>, 6> dirs{{
            {"HOME", root},
            {"XDG_DATA_HOME", root / "data"},
            {"XDG_CONFIG_HOME", root / "config"},
            {"XDG_CACHE_HOME", root / "cache"},
            {"XDG_STATE_HOME", root / "state"},
            {"XDG_RUNTIME_DIR", root / "runtime"},
        }};
        for (const auto& [name, dir] : dirs) {
            std::filesystem::create_directories(dir);
            ::setenv(name, dir.c_str(), 1);
        }
        ::chmod((root / "runtime").c_str(), 0700);
        return home;
    }

    TempHome(TempHome&& other) noexcept : root_(std::exchange(other.root_, {})) {}
    TempHome& operator=(TempHome&&) = delete;
    ~TempHome() {
        std::error_code ignored;
        if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    }

    const std::filesystem::path& root() const { return root_; }

  private:
    explicit TempHome(std::filesystem::path root) : root_(std::move(root)) {}

    std::filesystem::path root_;
};

class GtkRig final : public Rig {
  public:
    explicit GtkRig(std::unique_ptr<vexil::Backend> backend) : backend_(std::move(backend)) {
        auto events = Rig::events();
        events.asset_request = [](std::string_view) {
            return vexil::AssetResponse{
                200, {{"Content-Type", "text/html; charset=utf-8"}}, kTestPage, {}};
        };
        backend_->set_events(std::move(events));
    }

    vexil::Backend& backend() override { return *backend_; }

    std::uint64_t open(const std::string& label) override {
        const auto index = documents(label);
        const auto created =
            on_loop([&] { return backend_->create_window(window_config(label), ""); });
        if (!created) throw std::runtime_error(created.error());
        return document(label, index);
    }

    std::uint64_t reload(const std::string& label) override {
        const auto index = documents(label);
        const auto current = document(label, index - 1);
        on_loop([&] { backend_->deliver(label, vexil::ipc::event(current, "reload", nullptr)); });
        return document(label, index);
    }

    void close(const std::string& label) override {
        on_loop([&] {
            GList* const windows = gtk_window_list_toplevels();
            for (GList* it = windows; it != nullptr; it = it->next) {
                GtkWindow* const window = GTK_WINDOW(it->data);
                const char* const title = gtk_window_get_title(window);
                if (title != nullptr && label == title) gtk_window_close(window);
            }
            g_list_free(windows);
        });
        wait_destroyed(label);
    }

    bool pages_check_numbers() const override { return true; }

    // Ends the backend on the calling thread.
    void end_backend() { backend_.reset(); }

    // Cases' thread: has the GTK thread, whose loop has ended, dispatch what is pending on its
    // main context.
    void run_leftovers() override {
        std::unique_lock lock(leftovers_mutex_);
        const int request = ++requested_;
        wake_.notify_all();
        wake_.wait_for(lock, kWait, [&] { return dispatched_ >= request; });
    }

    // Cases' thread, when they are done: ends the loop if no case did.
    void finish() {
        backend_->post([this] { backend_->quit(0); });
        const std::lock_guard lock(leftovers_mutex_);
        finished_ = true;
        wake_.notify_all();
    }

    // GTK thread, once run() has returned: serves run_leftovers() until the cases are done.
    void after_loop(int code) {
        ended(code);
        std::unique_lock lock(leftovers_mutex_);
        while (true) {
            wake_.wait(lock, [&] { return finished_ || requested_ > dispatched_; });
            if (requested_ > dispatched_) {
                const int request = requested_;
                lock.unlock();
                while (g_main_context_iteration(nullptr, FALSE)) {
                }
                lock.lock();
                dispatched_ = request;
                wake_.notify_all();
            } else {
                return;
            }
        }
    }

  private:
    std::unique_ptr<vexil::Backend> backend_;
    std::mutex leftovers_mutex_;
    std::condition_variable wake_;
    int requested_ = 0;
    int dispatched_ = 0;
    bool finished_ = false;
};

GtkRig* the_rig = nullptr;

class GtkBackendContract : public ::testing::TestWithParam<Case> {};

TEST_P(GtkBackendContract, Holds) { GetParam().run(*the_rig); }

INSTANTIATE_TEST_SUITE_P(Cases, GtkBackendContract, ::testing::ValuesIn(kCases), CaseName{});

// The cases' thread is not GTK's: making a window or ending the backend there stops the program
// before GTK is touched, in a build without assertions too. Each runs in a forked copy, which
// has only this thread.
TEST(GtkThread, WorkOffItsThreadStopsTheProgramSayingSo) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_DEATH((void)the_rig->backend().create_window(window_config("elsewhere"), ""),
                 "vexil: a window is made off GTK's thread; the program stops");
    EXPECT_DEATH(the_rig->end_backend(),
                 "vexil: the GTK backend ends off GTK's thread; the program stops");
}

int run(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    auto display = VirtualDisplay::start();
    if (!display) {
        std::fprintf(stderr, "backend contract: %s\n", display.error().c_str());
        return 1;
    }
    ::setenv("DISPLAY", display->name().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    // No accessibility bus on a test machine.
    ::setenv("NO_AT_BRIDGE", "1", 1);
    auto home = TempHome::make();
    if (!home) {
        std::fprintf(stderr, "backend contract: %s\n", home.error().c_str());
        return 1;
    }
    auto backend = vexil::gtk::make_backend(
        {.program_name = "backend-contract", .data_dir = home->root() / "web"});
    if (!backend) {
        std::fprintf(stderr, "backend contract: %s\n", backend.error().c_str());
        return 1;
    }
    GtkRig rig(std::move(*backend));
    the_rig = &rig;
    int failed = 1;
    std::thread cases;
    const int code = rig.backend().run([&] {
        cases = std::thread([&] {
            failed = RUN_ALL_TESTS();
            rig.finish();
        });
    });
    rig.after_loop(code);
    cases.join();
    the_rig = nullptr;
    return failed;
}

}  // namespace
}  // namespace kestrel::testing::contract

int main(int argc, char** argv) { return kestrel::testing::contract::run(argc, argv); }
