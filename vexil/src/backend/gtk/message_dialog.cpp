#include <gtk/gtk.h>

#include <memory>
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

}  // namespace vexil::gtk
