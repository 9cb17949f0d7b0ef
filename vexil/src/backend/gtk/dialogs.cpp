#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <memory>
#include <string>
#include <utility>

#include "backend/gtk/gtk_thread.hpp"
#include "vexil/gtk.hpp"

namespace vexil::gtk {
namespace {

GtkMessageType message_type(MessageKind kind) {
    switch (kind) {
        case MessageKind::Info:
            return GTK_MESSAGE_INFO;
        case MessageKind::Warning:
            return GTK_MESSAGE_WARNING;
        case MessageKind::Error:
            return GTK_MESSAGE_ERROR;
    }
    return GTK_MESSAGE_INFO;
}

GtkButtonsType buttons_type(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok:
            return GTK_BUTTONS_OK;
        case MessageButtons::OkCancel:
            return GTK_BUTTONS_OK_CANCEL;
        case MessageButtons::YesNo:
            return GTK_BUTTONS_YES_NO;
    }
    return GTK_BUTTONS_OK;
}

// What one open dialog answers with; freed with the signal handler, that is with the dialog.
struct Pending {
    MessageButtons buttons;
    DialogService::Closed closed;
};

DialogChoice choice_of(gint response, MessageButtons buttons) {
    switch (response) {
        case GTK_RESPONSE_OK:
            return DialogChoice::Ok;
        case GTK_RESPONSE_CANCEL:
            return DialogChoice::Cancel;
        case GTK_RESPONSE_YES:
            return DialogChoice::Yes;
        case GTK_RESPONSE_NO:
            return DialogChoice::No;
        default:
            return dismissed_choice(buttons);  // closed by the window manager or Escape
    }
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
    auto& pending = *static_cast<Pending*>(data);
    if (auto closed = std::exchange(pending.closed, {}))
        closed(choice_of(response, pending.buttons));
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Each dialog is a top-level window of its own, shown without a nested loop: the event loop
// and every other window go on while it is open.
class GtkDialogService final : public DialogService {
  public:
    void show(MessageDialog dialog, Closed closed) override {
        VEXIL_ASSERT_GTK_THREAD();
        // "%s": the message is never taken as a format or as markup.
        GtkWidget* widget =
            gtk_message_dialog_new(nullptr, GtkDialogFlags{}, message_type(dialog.kind),
                                   buttons_type(dialog.buttons), "%s", dialog.message.c_str());
        gtk_window_set_title(GTK_WINDOW(widget), dialog.title.c_str());
        gtk_window_set_position(GTK_WINDOW(widget), GTK_WIN_POS_CENTER);
        auto pending = std::make_unique<Pending>(Pending{dialog.buttons, std::move(closed)});
        g_signal_connect_data(
            widget, "response", G_CALLBACK(on_response), pending.release(),
            [](gpointer p, GClosure*) {
                const std::unique_ptr<Pending> owned(static_cast<Pending*>(p));
            },
            GConnectFlags{});
        gtk_widget_show(widget);
    }
};

}  // namespace

std::shared_ptr<DialogService> make_dialog_service() {
    return std::make_shared<GtkDialogService>();
}

namespace {

// GTK belongs to one thread. Before it has started, the process's first thread may start it:
// a failure there comes before the event loop, with nothing else on screen.
bool can_show_here(const FailureDialogOptions& options) {
    if (gtk_thread_recorded()) return on_gtk_thread();
    return ::gettid() == ::getpid() && start_gtk(options.program_name, options.window_class);
}

gboolean close_on_stop(gpointer dialog) {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
    return G_SOURCE_CONTINUE;
}

// GTK 3 draws no icon for the message type; the icon goes before the text, where message
// dialogs keep it.
void add_error_icon(GtkMessageDialog* dialog) {
    GtkWidget* const row = gtk_widget_get_parent(gtk_message_dialog_get_message_area(dialog));
    if (!GTK_IS_BOX(row)) return;
    GtkWidget* const icon = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(icon, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(row), icon, 0);
    gtk_widget_show(icon);
}

void show_failure(const std::string& title, const std::string& message) {
    // "%s": the message (paths, system errors) is never taken as a format or as markup.
    GtkWidget* const dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                                     GTK_BUTTONS_CLOSE, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    add_error_icon(GTK_MESSAGE_DIALOG(dialog));
    // Often the program's only window: the taskbar lists it, and it stays above the others.
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
    // The program's own stop watches are gone or belong to a loop that is not running now; a
    // stop request must still end a process whose user never answers.
    const std::array<guint, 2> stops{g_unix_signal_add(SIGTERM, close_on_stop, dialog),
                                     g_unix_signal_add(SIGINT, close_on_stop, dialog)};
    gtk_dialog_run(GTK_DIALOG(dialog));
    for (const guint stop : stops) g_source_remove(stop);
    gtk_widget_destroy(dialog);
}

}  // namespace

FailureReporter failure_reporter(FailureDialogOptions options) {
    return [options = std::move(options)](std::string_view message) {
        if (can_show_here(options)) show_failure(options.title, std::string(message));
    };
}

}  // namespace vexil::gtk
