/*
 * Copies a constant table of button names and captions into two string arrays at start-up and
 * empties them at shutdown.
 */
#include "client/ClientMessageBox.h"

namespace ClientMessageBox {
namespace {

struct ButtonText {
    const char* name;
    const char* caption;
};

// Row order must match TMsgDlgBtn, whose ordinals index both arrays.
constexpr ButtonText Buttons[ButtonCount] = {
    {"Yes", "&Yes"},         {"No", "&No"},         {"OK", "OK"},           {"Cancel", "Cancel"},
    {"Abort", "&Abort"},     {"Retry", "&Retry"},   {"Ignore", "&Ignore"},  {"All", "All"},
    {"NoToAll", "NoToAll"},  {"YesToAll", "YesToAll"}, {"Help", "&Help"},
};

}  // namespace

std::string ButtonNames[ButtonCount];
std::string ButtonCaptions[ButtonCount];

void InitializeClientMessageBox() {
    for (std::size_t i = 0; i < ButtonCount; ++i) {
        ButtonNames[i] = Buttons[i].name;
        ButtonCaptions[i] = Buttons[i].caption;
    }
}

void FinalizeClientMessageBox() {
    for (std::size_t i = 0; i < ButtonCount; ++i) {
        // The swap passes the storage to a temporary that frees it; clear() could keep the
        // capacity.
        std::string().swap(ButtonNames[i]);
        std::string().swap(ButtonCaptions[i]);
    }
}

}  // namespace ClientMessageBox
