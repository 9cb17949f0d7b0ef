/*
 * Turns the `message` and `confirm` commands into dialogs shown by a DialogService, and answers
 * the page with the user's choice. The arguments are first read into a MessageDialog, and a bad
 * one rejects the call before anything is shown. show() then moves the call's responder into work
 * for the event loop, and from there into the callback given to the service, so the answer goes
 * out when that callback runs. initialize() must have set the default title before a dialog is
 * built.
 */
#include <fmt/format.h>

#include <memory>
#include <utility>

#include "core/loop_work.hpp"
#include "plugins/scripts/page_scripts.hpp"
#include "vexil/args.hpp"
#include "vexil/dialogs.hpp"
#include "vexil/plugins.hpp"

namespace vexil {
namespace {

// An optional argument: absent or null gives none.
std::expected<std::optional<std::string>, std::string> optional_text(const Invoke& call,
                                                                     std::string_view command,
                                                                     std::string_view key) {
    // A body that is not a JSON object counts as having no arguments. The tests run left to right,
    // so the key is looked up only in an object and read only when present.
    const auto* args = std::get_if<Json>(&call.body);
    if (!args || !args->is_object() || !args->contains(key) || args->at(key).is_null()) {
        return std::nullopt;
    }
    auto text = read_arg<std::string>(call, command, key);
    if (!text) return std::unexpected(text.error());
    return std::optional<std::string>(std::move(*text));
}

// Maps a word to a value through `parse`; `fallback` stands in for an absent or null argument
// only. A word that `parse` does not know is an error: kind `fatal` ends in "unknown variant
// `fatal`, expected one of `info`, `warning`, `error`".
template <class T>
std::expected<T, std::string> choose(const Invoke& call, std::string_view command,
                                     std::string_view key, T fallback,
                                     std::optional<T> (*parse)(std::string_view),
                                     std::string_view expected) {
    auto text = optional_text(call, command, key);
    if (!text) return std::unexpected(text.error());
    if (!*text) return fallback;
    if (auto value = parse(**text)) return *value;
    return std::unexpected(
        fmt::format("invalid args `{}` for command `{}`: unknown variant `{}`, expected {}", key,
                    command, **text, expected));
}

class DialogPlugin final : public Plugin {
  public:
    explicit DialogPlugin(std::shared_ptr<DialogService> service) : service_(std::move(service)) {}

    std::string name() const override { return "dialog"; }

    std::expected<void, std::string> initialize(const AppHandle& app) override {
        default_title_ = app.package().name;
        return {};
    }

    std::string init_script() const override {
        return std::string(page_scripts::dialog_replacements());
    }

    // True means the command was one of ours and its answer is taken care of, by a rejection or by
    // show(); false leaves the responder untouched.
    bool handle(Invoke& call) override {
        if (call.cmd == "message") {
            auto dialog = message_dialog(call);
            if (!dialog) {
                call.responder.reject(dialog.error());
                return true;
            }
            show(call, std::move(*dialog),
                 [](DialogChoice choice) { return Json(choice_name(choice)); });
            return true;
        }
        if (call.cmd == "confirm") {
            auto dialog = confirm_dialog(call);
            if (!dialog) {
                call.responder.reject(dialog.error());
                return true;
            }
            // Same path as `message`, but the page gets true for Ok and false for Cancel instead
            // of the button's name.
            show(call, std::move(*dialog),
                 [](DialogChoice choice) { return Json(is_affirmative(choice)); });
            return true;
        }
        return false;
    }

  private:
    std::expected<MessageDialog, std::string> message_dialog(const Invoke& call) const {
        const std::string command = "plugin:dialog|message";
        auto message = read_arg<std::string>(call, command, "message");
        if (!message) return std::unexpected(message.error());
        auto title = optional_text(call, command, "title");
        if (!title) return std::unexpected(title.error());
        auto kind = choose(call, command, "kind", MessageKind::Info, &parse_message_kind,
                           "one of `info`, `warning`, `error`");
        if (!kind) return std::unexpected(kind.error());
        auto buttons = choose(call, command, "buttons", MessageButtons::Ok, &parse_message_buttons,
                              "one of `Ok`, `OkCancel`, `YesNo`");
        if (!buttons) return std::unexpected(buttons.error());
        // Only an absent or null title takes the default; an empty string stays as the title.
        return MessageDialog{title->value_or(default_title_), std::move(*message), *kind, *buttons};
    }

    std::expected<MessageDialog, std::string> confirm_dialog(const Invoke& call) const {
        const std::string command = "plugin:dialog|confirm";
        auto message = read_arg<std::string>(call, command, "message");
        if (!message) return std::unexpected(message.error());
        auto title = optional_text(call, command, "title");
        if (!title) return std::unexpected(title.error());
        // `kind` and `buttons` are not read for this command, so a page cannot change them.
        return MessageDialog{title->value_or(default_title_), std::move(*message),
                             MessageKind::Info, MessageButtons::OkCancel};
    }

    // Shows the dialog from the event loop and answers the call when it is closed; the call's
    // thread never waits for the user. A dialog stands on its own: it is shown even when the
    // calling window has closed meanwhile.
    template <class Answer>
    void show(Invoke& call, MessageDialog dialog, Answer answer) {
        // Tested before the responder is moved away, as the rejection still needs it.
        if (!service_) {
            call.responder.reject("message dialogs are not available");
            return;
        }
        // The lambda holds its own share of the service, which keeps it alive until the work runs.
        // From here on `call.responder` is moved from and must not be used.
        answer_for_window(call.app, call.window, std::move(call.responder),
                          [service = service_, dialog = std::move(dialog), answer](
                              Backend*, const std::string&, Responder responder) mutable {
                              service->show(std::move(dialog),
                                            [responder = std::move(responder),
                                             answer](DialogChoice choice) mutable {
                                                responder.resolve(answer(choice));
                                            });
                          });
    }

    std::shared_ptr<DialogService> service_;
    std::string default_title_;
};

}  // namespace

std::unique_ptr<Plugin> plugins::dialog(std::shared_ptr<DialogService> service) {
    return std::make_unique<DialogPlugin>(std::move(service));
}

}  // namespace vexil
