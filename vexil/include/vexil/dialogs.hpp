#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexil {

enum class MessageKind { Info, Warning, Error };
enum class MessageButtons { Ok, OkCancel, YesNo };
// The button that closed a dialog. Closing it without a button counts as its negative choice:
// Cancel, No, or Ok when Ok is the only button.
enum class DialogChoice { Ok, Cancel, Yes, No };

// One message dialog. The message is plain text: never read as markup.
struct MessageDialog {
    std::string title;
    std::string message;
    MessageKind kind = MessageKind::Info;
    MessageButtons buttons = MessageButtons::Ok;
    friend bool operator==(const MessageDialog&, const MessageDialog&) = default;
};

std::optional<MessageKind> parse_message_kind(std::string_view text);  // "info", "warning", "error"
std::optional<MessageButtons> parse_message_buttons(
    std::string_view text);                         // "Ok", "OkCancel", "YesNo"
std::string_view choice_name(DialogChoice choice);  // "Ok", "Cancel", ...
// The choice made by closing the dialog without pressing a button.
DialogChoice dismissed_choice(MessageButtons buttons);
// True for the affirmative buttons (Ok, Yes).
bool is_affirmative(DialogChoice choice);

// Shows message dialogs for the message-dialog plug-in. show() is called on the event-loop
// thread and returns at once: the loop and the other windows go on while a dialog is open, and
// `closed` runs exactly once, on any thread, when the user has closed it.
class DialogService {
  public:
    using Closed = std::move_only_function<void(DialogChoice)>;
    virtual ~DialogService() = default;
    virtual void show(MessageDialog dialog, Closed closed) = 0;
};

// A stand-in for tests and for runs without a display: keeps the dialogs it was asked to show
// and closes them when told. Thread-safe.
class ScriptedDialogService final : public DialogService {
  public:
    void show(MessageDialog dialog, Closed closed) override;

    // Every dialog shown so far, in order, open or closed.
    std::vector<MessageDialog> shown() const;
    std::size_t open_count() const;
    // Closes the oldest open dialog with `choice`; false when none is open.
    bool close_oldest(DialogChoice choice);
    // Waits up to `timeout_ms` until `count` dialogs have been shown.
    bool wait_shown(std::size_t count, int timeout_ms = 5000) const;

  private:
    struct Open {
        MessageDialog dialog;
        Closed closed;
    };
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<MessageDialog> shown_;
    std::deque<Open> open_;
};

}  // namespace vexil
