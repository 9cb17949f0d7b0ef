#include "vexil/single_instance.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "fd.hpp"

namespace vexil {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kLockName = "instance.lock";
constexpr const char* kSocketName = "instance.sock";
constexpr std::string_view kRequest = "activate\n";
constexpr std::string_view kShown = "ok\n";
constexpr std::string_view kEnding = "ending\n";
// A start that connected has this long to send its request.
constexpr int kRequestWaitMs = 1000;

std::string os_error(std::string_view what, const std::filesystem::path& path, int err) {
    return fmt::format("{} {}: {}", what, path.string(), std::strerror(err));
}

// The socket's address. A folder too deep for a socket address is reached through this
// process's handle on it instead.
sockaddr_un socket_address(const std::filesystem::path& dir, int dir_fd) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = (dir / kSocketName).string();
    if (path.size() >= sizeof(address.sun_path)) {
        path = fmt::format("/proc/self/fd/{}/{}", dir_fd, kSocketName);
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// Waits until `fd` can be read or `ms` have passed; false on time-out.
bool wait_readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int n = ::poll(&p, 1, ms);
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

// Reads one line of at most a few bytes, line feed included; none when `fd` sends something
// else, closes, or takes longer than `ms`.
std::optional<std::string> read_line(int fd, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    std::string got;
    while (!got.ends_with('\n')) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (got.size() >= 16 || left <= 0 || !wait_readable(fd, static_cast<int>(left))) {
            return std::nullopt;
        }
        char c = 0;
        const auto n = ::recv(fd, &c, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        got += c;
    }
    return got;
}

bool send_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const auto n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

enum class Answer { Shown, Ending, None };

// Asks the holder of the folder to show itself.
Answer hand_over(const sockaddr_un& address, Clock::time_point deadline) {
    const Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) return Answer::None;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return Answer::None;
    }
    if (!send_all(socket.get(), kRequest)) return Answer::None;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const auto reply = left > 0 ? read_line(socket.get(), static_cast<int>(left)) : std::nullopt;
    if (reply == kShown) return Answer::Shown;
    if (reply == kEnding) return Answer::Ending;
    return Answer::None;
}

}  // namespace

struct InstanceLock::State {
    std::filesystem::path dir;
    Fd dir_fd;
    Fd lock;
    Fd listener;
    Fd wake_read;
    Fd wake_write;
    std::thread thread;

    ~State() {
        if (thread.joinable()) {
            const char stop = 's';
            while (::write(wake_write.get(), &stop, 1) < 0 && errno == EINTR) {
            }
            thread.join();
        }
        // The socket goes while the lock is still held: a process that takes the folder next
        // binds a socket of its own, which this must not remove.
        if (listener) ::unlinkat(dir_fd.get(), kSocketName, 0);
    }

    void answer(int client, const std::function<bool()>& activate) const {
        if (read_line(client, kRequestWaitMs) != kRequest) return;
        send_all(client, activate() ? kShown : kEnding);
    }

    void serve(const std::function<bool()>& activate) const {
        pthread_setname_np(pthread_self(), "vexil instance");
        for (;;) {
            std::array<pollfd, 2> fds{pollfd{listener.get(), POLLIN, 0},
                                      pollfd{wake_read.get(), POLLIN, 0}};
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents != 0) return;
            if ((fds[0].revents & POLLIN) == 0) continue;
            const Fd client(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (client) answer(client.get(), activate);
        }
    }
};

InstanceLock::InstanceLock(std::unique_ptr<State> state) : state_(std::move(state)) {}
InstanceLock::InstanceLock(InstanceLock&&) noexcept = default;
InstanceLock& InstanceLock::operator=(InstanceLock&&) noexcept = default;
InstanceLock::~InstanceLock() = default;

void InstanceLock::serve(std::function<bool()> activate) {
    if (!state_ || !activate || state_->thread.joinable()) return;
    std::array<int, 2> wake{};
    if (::pipe2(wake.data(), O_CLOEXEC) != 0) return;
    state_->wake_read = Fd(wake[0]);
    state_->wake_write = Fd(wake[1]);
    const State* const state = state_.get();
    state_->thread =
        std::thread([state, activate = std::move(activate)] { state->serve(activate); });
}

namespace {

// Binds and listens on the folder's socket; the caller holds the lock, so a socket file that is
// there already was left by a process that has ended.
std::expected<Fd, std::string> listen_on(const std::filesystem::path& dir, int dir_fd) {
    Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) return std::unexpected(os_error("cannot make the socket in", dir, errno));
    if (::unlinkat(dir_fd, kSocketName, 0) != 0 && errno != ENOENT) {
        return std::unexpected(os_error("cannot remove the old socket in", dir, errno));
    }
    const sockaddr_un address = socket_address(dir, dir_fd);
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::fchmodat(dir_fd, kSocketName, 0600, 0) != 0 || ::listen(socket.get(), 8) != 0) {
        return std::unexpected(os_error("cannot listen on the socket in", dir, errno));
    }
    return socket;
}

}  // namespace

std::expected<InstanceClaim, std::string> claim_instance(const std::filesystem::path& dir,
                                                         InstanceOptions options) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return std::unexpected(os_error("cannot create", dir, ec.value()));
    Fd dir_fd(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir_fd) return std::unexpected(os_error("cannot open", dir, errno));
    Fd lock(::openat(dir_fd.get(), kLockName, O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!lock) return std::unexpected(os_error("cannot open the lock file in", dir, errno));

    const sockaddr_un address = socket_address(dir, dir_fd.get());
    const auto deadline = Clock::now() + options.wait;
    for (;;) {
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            auto listener = listen_on(dir, dir_fd.get());
            if (!listener) return std::unexpected(listener.error());
            auto state = std::make_unique<InstanceLock::State>();
            state->dir = dir;
            state->dir_fd = std::move(dir_fd);
            state->lock = std::move(lock);
            state->listener = std::move(*listener);
            return InstanceClaim(std::in_place_type<InstanceLock>, std::move(state));
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return std::unexpected(os_error("cannot lock", dir, errno));
        }
        // The holder may still be starting (no socket yet) or be ending (socket gone, lock not
        // yet released): try both again until the wait is over.
        // A holder that is ending lets go of the lock soon: wait for it.
        if (hand_over(address, deadline) == Answer::Shown) return InstanceClaim(HandedOver{});
        if (Clock::now() >= deadline) return InstanceClaim(NoAnswer{options.wait});
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace vexil
