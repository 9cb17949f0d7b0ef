/*
 * Creates private files and folders and maps files into memory, with owners that release them on
 * destruction. A caller creates a folder, fills a file in it through its descriptor, then maps
 * that same descriptor to read back what was written.
 */
#include "plugins/updater/file_io.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace vexil::updater {

std::expected<Fd, std::string> create_private_file(const std::filesystem::path& path) {
    // Read access is needed besides write access: mmap refuses a descriptor that is open for
    // writing only.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(path.string() + ": " + errno_text());
    return Fd(fd);
}

std::expected<MappedFile, std::string> MappedFile::map(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::unexpected(errno_text());
    const auto size = static_cast<std::size_t>(st.st_size);
    // mmap fails for a length of zero, so an empty file becomes an empty view with nothing to
    // unmap.
    if (size == 0) return MappedFile(nullptr, 0);
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) return std::unexpected(errno_text());
    return MappedFile(static_cast<const std::uint8_t*>(data), size);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile::~MappedFile() {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

std::expected<PrivateDir, std::string> PrivateDir::create(const std::filesystem::path& root) {
    std::string pattern = (root / (std::string(kUpdateDirPrefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return std::unexpected(pattern + ": " + errno_text());
    return PrivateDir(pattern);
}

PrivateDir::~PrivateDir() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void PrivateDir::keep_only(const std::filesystem::path& file) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ec)) {
        if (entry.path() != file) std::filesystem::remove_all(entry.path(), ec);
    }
    // With the path cleared the destructor has nothing to remove; path() is empty from here on.
    path_.clear();
}

}  // namespace vexil::updater
