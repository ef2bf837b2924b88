#include "message_dialog.h"

#include "message_box_style.h"

namespace qv::ui {
namespace {

GtkMessageType messageType(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Stop: return GTK_MESSAGE_ERROR;
    case MessageIcon::Question: return GTK_MESSAGE_QUESTION;
    case MessageIcon::Warning: return GTK_MESSAGE_WARNING;
    case MessageIcon::Information: return GTK_MESSAGE_INFO;
    case MessageIcon::None: break;
  }
  return GTK_MESSAGE_OTHER;
}

const char* buttonLabel(int code) {
  switch (code) {
    case IDCANCEL: return "_Cancel";
    case IDABORT: return "_Abort";
    case IDRETRY: return "_Retry";
    case IDIGNORE: return "_Ignore";
    case IDYES: return "_Yes";
    case IDNO: return "_No";
    default: return "_OK";
  }
}

}  // namespace

int showMessageDialog(GtkWindow* owner, const std::string& text, MessageBoxStyleWord style) {
  const MessageBoxStyle look = messageBoxStyle(style);
  GtkWidget* box = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, messageType(look.icon), GTK_BUTTONS_NONE, "%s",
                                          text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), kAppCaption);
  // A box of fixed size: neither resized nor maximised by the window manager.
  gtk_window_set_resizable(GTK_WINDOW(box), FALSE);
  // GTK draws no image for the message type by itself: the style's icon comes from the theme.
  const char* icon = messageIconName(look.icon);
  if (*icon) {
    GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(box), image);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_widget_show(image);
  }
  for (int code : look.buttons) gtk_dialog_add_button(GTK_DIALOG(box), buttonLabel(code), code);
  gtk_dialog_set_default_response(GTK_DIALOG(box), look.buttons.front());
  if (!owner) gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  const int response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  return response > 0 ? response : look.closeCode;
}

}  // namespace qv::ui
