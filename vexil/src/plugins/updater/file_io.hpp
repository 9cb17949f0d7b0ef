#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "fd.hpp"

namespace vexil::updater {

// A new file that only its owner may read and write; fails when the name exists (also as a
// link).
std::expected<Fd, std::string> create_private_file(const std::filesystem::path& path);

// A read-only view of a whole open file, as it is on disk.
class MappedFile {
  public:
    static std::expected<MappedFile, std::string> map(int fd);
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&&) = delete;
    MappedFile(const MappedFile&) = delete;
    ~MappedFile();
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

  private:
    MappedFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// The name of every download folder: this prefix and six characters that mkdtemp chooses.
inline constexpr std::string_view kUpdateDirPrefix = "vexil-update-";

// A new folder below `root` that only its owner may enter, under an unpredictable name;
// removed with everything in it when it goes, unless kept.
class PrivateDir {
  public:
    static std::expected<PrivateDir, std::string> create(const std::filesystem::path& root);
    PrivateDir(PrivateDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    PrivateDir& operator=(PrivateDir&&) = delete;
    PrivateDir(const PrivateDir&) = delete;
    ~PrivateDir();
    const std::filesystem::path& path() const { return path_; }
    // Leaves the folder in place, holding only `file`.
    void keep_only(const std::filesystem::path& file);

  private:
    explicit PrivateDir(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

}  // namespace vexil::updater
