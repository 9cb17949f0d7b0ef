/*
 * Converts dialog words and choices to and from enums, and provides a DialogService that puts
 * nothing on screen but holds each dialog until code closes it. show() files a dialog twice, in
 * the list of all shown and in the queue of open ones; close_oldest() takes from the queue alone.
 * One mutex guards both, and wait_shown() sleeps on the condition that show() signals.
 */
#include <chrono>
#include <utility>

#include "vexil/dialogs.hpp"

namespace vexil {

std::optional<MessageKind> parse_message_kind(std::string_view text) {
    if (text == "info") return MessageKind::Info;
    if (text == "warning") return MessageKind::Warning;
    if (text == "error") return MessageKind::Error;
    return std::nullopt;
}

std::optional<MessageButtons> parse_message_buttons(std::string_view text) {
    if (text == "Ok") return MessageButtons::Ok;
    if (text == "OkCancel") return MessageButtons::OkCancel;
    if (text == "YesNo") return MessageButtons::YesNo;
    return std::nullopt;
}

std::string_view choice_name(DialogChoice choice) {
    switch (choice) {
        case DialogChoice::Ok:
            return "Ok";
        case DialogChoice::Cancel:
            return "Cancel";
        case DialogChoice::Yes:
            return "Yes";
        case DialogChoice::No:
            return "No";
    }
    return "Cancel";
}

// Picks the declining choice where the buttons offer one: Cancel for OkCancel, No for YesNo. With
// Ok alone the result is Ok, which is_affirmative() counts as a yes.
DialogChoice dismissed_choice(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok:
            return DialogChoice::Ok;
        case MessageButtons::OkCancel:
            return DialogChoice::Cancel;
        case MessageButtons::YesNo:
            return DialogChoice::No;
    }
    return DialogChoice::Cancel;
}

bool is_affirmative(DialogChoice choice) {
    return choice == DialogChoice::Ok || choice == DialogChoice::Yes;
}

void ScriptedDialogService::show(MessageDialog dialog, Closed closed) {
    const std::lock_guard lock(mutex_);
    // Copied first, because the next line moves the dialog away.
    shown_.push_back(dialog);
    open_.push_back({std::move(dialog), std::move(closed)});
    changed_.notify_all();
}

std::vector<MessageDialog> ScriptedDialogService::shown() const {
    const std::lock_guard lock(mutex_);
    return shown_;
}

std::size_t ScriptedDialogService::open_count() const {
    const std::lock_guard lock(mutex_);
    return open_.size();
}

bool ScriptedDialogService::close_oldest(DialogChoice choice) {
    Closed closed;
    {
        const std::lock_guard lock(mutex_);
        if (open_.empty()) return false;
        closed = std::move(open_.front().closed);
        open_.pop_front();
    }
    // Called outside the lock: the callback answers a page, which may show the next dialog.
    if (closed) closed(choice);
    return true;
}

bool ScriptedDialogService::wait_shown(std::size_t count, int timeout_ms) const {
    std::unique_lock lock(mutex_);
    // Closed dialogs count too, since shown_ keeps them. The condition is tested before any
    // waiting, so a count already reached returns true at once; one still unmet at the timeout
    // returns false.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [&] { return shown_.size() >= count; });
}

}  // namespace vexil
