#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vexil {

// One log file that never grows past its limit: a record that would carry a non-empty file past
// the limit starts the file afresh. A record longer than a quarter of the limit is first cut to
// that size, with a marker saying how much was cut: written whole, it would push out every record
// before it, and it would leave no room for the ones after it.
class SizeLimitedFile {
  public:
    // Creates the folder when missing; a file already at the limit or above is begun afresh.
    // Anything but a regular file at the path fails, without waiting on it.
    static std::expected<SizeLimitedFile, std::string> open(std::filesystem::path path,
                                                            std::uint64_t limit);
    SizeLimitedFile(SizeLimitedFile&& other) noexcept;
    SizeLimitedFile& operator=(SizeLimitedFile&& other) noexcept;
    SizeLimitedFile(const SizeLimitedFile&) = delete;
    SizeLimitedFile& operator=(const SizeLimitedFile&) = delete;
    ~SizeLimitedFile();

    // Writes the record (cut when it is too long), or fails with the system's text. A file (or
    // folder) deleted meanwhile is made again first. Not thread-safe.
    std::expected<void, std::string> write(std::string_view record);

    const std::filesystem::path& path() const { return path_; }

  private:
    SizeLimitedFile(std::filesystem::path path, std::uint64_t limit, int fd, std::uint64_t size)
        : path_(std::move(path)), limit_(limit), fd_(fd), size_(size) {}
    std::expected<void, std::string> restart();

    std::filesystem::path path_;
    std::uint64_t limit_ = 0;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace vexil
