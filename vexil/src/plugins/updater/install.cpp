/*
 * Takes an offered update from its URL to a started installer. download_and_install settles key,
 * signature and wanted package first, then streams the download into a private folder, maps the
 * written file, verifies it and lets find_installer pick the Debian package out of it.
 * Verification has to come before find_installer, so that no archive or control data is parsed
 * from bytes whose signature has not been checked. The folder object removes the folder on any
 * early return, until keep_only gives up that duty after a successful launch.
 */
#include "plugins/updater/install.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <cstdio>
#include <optional>

#include "plugins/updater/file_io.hpp"
#include "plugins/updater/http_get.hpp"
#include "plugins/updater/installer_format.hpp"
#include "plugins/updater/minisign.hpp"
#include "plugins/updater/package_identity.hpp"
#include "plugins/updater/zip_unpack.hpp"

namespace vexil::updater {
namespace {

// MiB are used for exact multiples alone, so the text never rounds: 5 * kMiB gives "5 MiB", and
// one byte more gives the plain byte count.
std::string size_text(std::uint64_t bytes) {
    if (bytes % kMiB == 0) return fmt::format("{} MiB", bytes / kMiB);
    return fmt::format("{} bytes", bytes);
}

// http_get leaves the text empty for Status and TooLarge, so their messages are made here; the
// other kinds bring their own.
std::string download_failure(const HttpFailure& f, const Limits& limits) {
    switch (f.kind) {
        case HttpFailure::Kind::Status:
            return fmt::format("Download request failed with status: {}", f.status);
        case HttpFailure::Kind::TooLarge:
            return fmt::format("The update package is larger than {}",
                               size_text(limits.package_bytes));
        default:
            return f.text;
    }
}

// Writes the package to `file`, sending the events as chunks arrive.
std::expected<void, std::string> download(const UpdaterConfig& config, const std::string& url,
                                          int file, const DownloadEvents& events,
                                          std::stop_token stop) {
    const auto& limits = config.limits;
    const HttpGet request{
        .url = url,
        .accept = "application/octet-stream",
        .user_agent = config.user_agent,
        .ca_file = config.settings.ca_file,
        .max_bytes = limits.package_bytes,
        .connect_timeout = limits.connect_timeout,
        .total_timeout = limits.download_timeout,
        .low_speed_bytes = limits.low_speed_bytes,
        .low_speed_window = limits.low_speed_window,
    };
    // Set by the first chunk: the answer's head, and with it the content length, arrives together
    // with the body. The lambda may capture locals by reference because http_get returns after the
    // last call.
    bool started = false;
    const auto answer = http_get(
        request,
        [&](std::span<const char> chunk,
            const HttpAnswer& head) -> std::expected<void, std::string> {
            if (!started) {
                started = true;
                events({{"event", "Started"},
                        {"data",
                         {{"contentLength",
                           head.content_length ? Json(*head.content_length) : Json(nullptr)}}}});
            }
            // The write comes before the Progress event, so the event counts bytes already
            // written. A failed write ends the transfer, and its text returns through the Refused
            // kind.
            if (auto ok = write_all(file, chunk); !ok) {
                return std::unexpected("The update package could not be written: " + ok.error());
            }
            events({{"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
            return {};
        },
        std::move(stop));
    if (!answer) return std::unexpected(download_failure(answer.error(), limits));
    events({{"event", "Finished"}});
    return {};
}

// What the program expects the installer to be: itself, for this machine, at the offered
// version.
std::expected<WantedPackage, std::string> wanted_package(const UpdaterConfig& config,
                                                         const Update& update) {
    // An empty name would leave nothing to compare a package with, so it is refused before the
    // download starts.
    if (config.package_name.empty()) return std::unexpected(std::string(kNoPackageName));
    auto version = debian_version(update.manifest.version);
    if (!version) return std::unexpected(version.error());
    return WantedPackage{config.package_name, std::move(*version)};
}

// A Debian package's control data must name the wanted package.
std::expected<void, std::string> check_identity(std::span<const std::uint8_t> bytes,
                                                const WantedPackage& wanted) {
    const auto control = read_debian_control(bytes);
    if (!control) return std::unexpected(control.error());
    return check_package_identity(*control, wanted);
}

// The installer inside a verified package: the package itself, or the first Debian package
// among the files of a zip archive; it must be the wanted package.
std::expected<std::filesystem::path, std::string> find_installer(
    const UpdaterConfig& config, const std::filesystem::path& package,
    std::span<const std::uint8_t> bytes, const std::filesystem::path& dir,
    const WantedPackage& wanted) {
    if (!looks_like_zip(bytes)) {
        if (!is_debian_package(bytes)) return std::unexpected(std::string(kInvalidInstaller));
        if (auto ok = check_identity(bytes, wanted); !ok) return std::unexpected(ok.error());
        return package;
    }
    // The archive gets its own subfolder, so its files cannot collide with the downloaded
    // "package" beside it.
    const auto unpacked = dir / "unpacked";
    if (::mkdir(unpacked.c_str(), 0700) != 0) return std::unexpected(errno_text());
    auto files =
        unpack_zip(bytes, unpacked, {config.limits.unpacked_bytes, config.limits.unpacked_entries});
    if (!files) return std::unexpected(files.error());
    // The first Debian package decides: if its identity is wrong the whole update fails, and later
    // files are not tried. Files of other kinds are skipped.
    for (const auto& file : *files) {
        const Fd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0) return std::unexpected(errno_text());
        auto mapped = MappedFile::map(fd.get());
        if (!mapped) return std::unexpected(mapped.error());
        if (!is_debian_package(mapped->bytes())) continue;
        if (auto ok = check_identity(mapped->bytes(), wanted); !ok)
            return std::unexpected(ok.error());
        return file;
    }
    return std::unexpected(std::string(kInvalidInstaller));
}

}  // namespace

// `ec` is written just when the system's folder is looked up; with a configured root it stays as
// passed in, so callers must pass a cleared one.
std::filesystem::path download_root(const UpdaterConfig& config, std::error_code& ec) {
    return config.temp_root.empty() ? std::filesystem::temp_directory_path(ec) : config.temp_root;
}

std::expected<void, std::string> download_and_install(const UpdaterConfig& config,
                                                      const Update& update,
                                                      const DownloadEvents& events,
                                                      InstallerLauncher& launcher,
                                                      std::stop_token stop) {
    // Key and signature are read first: a package that could never verify, or never be
    // accepted, is not fetched.
    const auto key = read_public_key(config.settings.pubkey);
    if (!key) return std::unexpected(key.error());
    const auto signature = read_signature(update.package.signature);
    if (!signature) return std::unexpected(signature.error());
    // Compares key ids alone, which needs no package bytes; the signature itself is checked by
    // verify() after the download.
    if (signature->key_id != key->key_id) return std::unexpected(std::string(kSignatureFailed));
    const auto wanted = wanted_package(config, update);
    if (!wanted) return std::unexpected(wanted.error());

    std::error_code ec;
    const auto root = download_root(config, ec);
    if (ec) return std::unexpected(ec.message());
    // Declared before the file and the mapping, so it is destroyed after them: the descriptor is
    // closed and the view unmapped before the folder is removed.
    auto dir = PrivateDir::create(root);
    if (!dir) return std::unexpected(dir.error());
    const auto package = dir->path() / "package";
    auto file = create_private_file(package);
    if (!file) return std::unexpected(file.error());

    if (auto ok = download(config, update.package.url, file->get(), events, stop); !ok) {
        return std::unexpected(ok.error());
    }
    // The bytes checked are the file's as it stands on disk, in a folder only this user can
    // enter, and the installer started is made from those very bytes.
    auto mapped = MappedFile::map(file->get());
    if (!mapped) return std::unexpected(mapped.error());
    if (auto ok = verify(mapped->bytes(), *signature, *key); !ok)
        return std::unexpected(ok.error());

    auto installer = find_installer(config, package, mapped->bytes(), dir->path(), *wanted);
    if (!installer) return std::unexpected(installer.error());
    // The installer must lie directly in the folder: keep_only removes the other top-level
    // entries, and a file left below "unpacked" would go with it. The rename stays inside the
    // folder and also gives the file its .deb ending.
    const auto target = dir->path() / "update.deb";
    if (std::rename(installer->c_str(), target.c_str()) != 0) {
        return std::unexpected(errno_text());
    }
    // keep_only has to wait for a successful launch; called earlier, it would leave the folder
    // behind when no application could be started.
    if (auto ok = launcher.launch(target); !ok) return std::unexpected(ok.error());
    dir->keep_only(target);
    return {};
}

}  // namespace vexil::updater
