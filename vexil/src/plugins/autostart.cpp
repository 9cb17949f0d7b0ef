/*
 * Decides and changes whether a program starts at login, using a store that keeps a run entry and
 * an approval value under a name. The entry must exist, and the approval may still switch it off.
 * Enabling writes the entry before the approval, because a store may keep the approval inside the
 * entry.
 */
#include "vexil/autostart.hpp"

#include <algorithm>
#include <array>

namespace vexil {
namespace {
// What enabling writes as the approval value: 02 followed by eleven zero bytes.
constexpr std::array<std::uint8_t, 12> kApproved = {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}  // namespace

// Without arguments the text still ends in the space after the program.
std::string AutostartStore::Command::text() const {
    std::string text = program + " ";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) text += ' ';
        text += args[i];
    }
    return text;
}

Autostart::Autostart(std::shared_ptr<AutostartStore> store, std::string name,
                     AutostartStore::Command command)
    : store_(std::move(store)), name_(std::move(name)), command_(std::move(command)) {}

std::expected<bool, std::string> Autostart::is_enabled() const {
    auto exists = store_->has_run_entry(name_);
    if (!exists) return std::unexpected(exists.error());
    if (!*exists) return false;
    const auto approval = store_->approval(name_);
    // A missing or short approval counts as enabled; otherwise the last eight bytes must all be
    // zero, as in kApproved.
    if (!approval || approval->size() < 8) return true;
    return std::all_of(approval->end() - 8, approval->end(), [](std::uint8_t b) { return b == 0; });
}

std::expected<void, std::string> Autostart::enable() const {
    if (auto ok = store_->set_run_entry(name_, command_); !ok) return ok;
    // An approval place that cannot be opened leaves the entry enabled by default.
    if (auto ok = store_->set_approval(name_, kApproved); !ok) return std::unexpected(ok.error());
    return {};
}

std::expected<void, std::string> Autostart::disable() const {
    return store_->delete_run_entry(name_);
}

}  // namespace vexil
