#include "plugins/log_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace vexil {
namespace {
std::string system_error(std::string_view what, const std::filesystem::path& path, int err) {
    return fmt::format("{} {}: {}", what, path.string(), std::strerror(err));
}

std::expected<void, std::string> make_folder(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        return std::unexpected(fmt::format("cannot create log folder {}: {}",
                                           path.parent_path().string(), ec.message()));
    }
    return {};
}

// Only a regular file is a log: anything else at the path (a FIFO without a reader would block
// the open for ever, a device would take the records somewhere else) is refused. Non-blocking,
// so that the open itself can never wait.
std::expected<std::pair<int, std::uint64_t>, std::string> open_append(
    const std::filesystem::path& path) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            return std::unexpected(
                fmt::format("cannot open log file {}: not a regular file", path.string()));
        }
        return std::unexpected(system_error("cannot open log file", path, err));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return std::unexpected(system_error("cannot read the size of log file", path, err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::unexpected(
            fmt::format("cannot open log file {}: not a regular file", path.string()));
    }
    return std::pair{fd, static_cast<std::uint64_t>(st.st_size)};
}

// The record cut to at most `max` bytes: its head, kept whole as UTF-8, then "… [cut N bytes]"
// with the count of the text's bytes left out, and the record's line end.
std::string cut_record(std::string_view record, std::size_t max) {
    const bool line = record.ends_with('\n');
    const auto text = line ? record.substr(0, record.size() - 1) : record;
    // Room for the marker with the largest count it could carry.
    const auto marker = fmt::formatted_size("… [cut {} bytes]", text.size()) + (line ? 1 : 0);
    std::size_t keep = std::min(text.size(), max > marker ? max - marker : 0);
    // Never inside a character: back to the first byte of the one that would be split.
    while (keep > 0 && keep < text.size() &&
           (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) {
        --keep;
    }
    std::string out(text.substr(0, keep));
    out += fmt::format("… [cut {} bytes]", text.size() - keep);
    if (line) out += '\n';
    return out;
}

// True when the open file no longer has a name: it, or its folder, was deleted meanwhile.
bool unlinked(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_nlink == 0;
}
}  // namespace

std::expected<SizeLimitedFile, std::string> SizeLimitedFile::open(std::filesystem::path path,
                                                                  std::uint64_t limit) {
    if (auto made = make_folder(path); !made) return std::unexpected(made.error());
    auto opened = open_append(path);
    if (!opened) return std::unexpected(opened.error());
    SizeLimitedFile file(std::move(path), limit, opened->first, opened->second);
    if (file.size_ >= limit) {
        if (auto ok = file.restart(); !ok) return std::unexpected(ok.error());
    }
    return file;
}

SizeLimitedFile::SizeLimitedFile(SizeLimitedFile&& other) noexcept
    : path_(std::move(other.path_)),
      limit_(other.limit_),
      fd_(std::exchange(other.fd_, -1)),
      size_(other.size_) {}

SizeLimitedFile& SizeLimitedFile::operator=(SizeLimitedFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        path_ = std::move(other.path_);
        limit_ = other.limit_;
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
    }
    return *this;
}

SizeLimitedFile::~SizeLimitedFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::expected<void, std::string> SizeLimitedFile::restart() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
        return std::unexpected(system_error("cannot delete log file", path_, errno));
    }
    if (auto made = make_folder(path_); !made) return made;
    auto opened = open_append(path_);
    if (!opened) return std::unexpected(opened.error());
    fd_ = opened->first;
    size_ = opened->second;
    return {};
}

std::expected<void, std::string> SizeLimitedFile::write(std::string_view record) {
    std::string cut;
    if (const auto max = limit_ / 4; record.size() > max) {
        cut = cut_record(record, max);
        record = cut;
    }
    // A file deleted behind our back is begun afresh, so records are never written to a file
    // nobody can read any more.
    if (fd_ < 0 || unlinked(fd_) || (size_ > 0 && size_ + record.size() > limit_)) {
        if (auto ok = restart(); !ok) return ok;
    }
    while (!record.empty()) {
        const auto n = ::write(fd_, record.data(), record.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(system_error("cannot write log file", path_, errno));
        }
        size_ += static_cast<std::uint64_t>(n);
        record.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace vexil
