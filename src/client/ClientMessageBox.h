// Names and captions of the message-box buttons, in the class library's button order.
#pragma once

#include <cstddef>
#include <string>

namespace ClientMessageBox {

enum class TMsgDlgBtn { Yes, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Help };
constexpr std::size_t ButtonCount = 11;

// Filled at load, released at unload.
extern std::string ButtonNames[ButtonCount];
extern std::string ButtonCaptions[ButtonCount];

void InitializeClientMessageBox();
void FinalizeClientMessageBox();

}  // namespace ClientMessageBox
