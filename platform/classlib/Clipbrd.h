// The system clipboard as the class library offers it.
#pragma once

#include <string>

#include "classlib/Classes.h"

namespace classlib {

class TClipboard : public TPersistent {
    CLASSLIB_CLASS(TClipboard, TPersistent)
    // The clipboard's text; empty when it holds none. Both raise Exception "Cannot open
    // clipboard" when the clipboard cannot be opened.
    std::string AsText();
    void SetAsText(const std::string& Value);
};

TClipboard* Clipboard();

}  // namespace classlib
