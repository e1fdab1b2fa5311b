/*
 * Gives components their run-time class data, message dispatch, ownership, destruction notices,
 * loading from stored definitions and text helpers. A class record chain linked through Parent
 * serves both type tests and the search for a message handler. Ownership forms a tree in which an
 * owner deletes what it holds, while FFreeNotifies links components outside that tree so that
 * neither keeps a pointer to a dead one. During ReadStoredDefinition, constructors register new
 * components in the innermost list of LoadLists, and Loaded runs on them only after the whole
 * definition is read.
 */
#include "classlib/Classes.h"

#include <windows.h>

namespace classlib {

// The entry with a null handler ends the table; FindOwnHandler stops there, so each message table
// needs one.
const TMessageEntry TObject::MessageTable[] = {{0, nullptr}};
const TClassRecord TObject::ClassRecord = {"TObject", nullptr, TObject::MessageTable, nullptr};

// A class counts as its own ancestor; a null Ancestor gives false.
bool TClassRecord::InheritsFrom(const TClassRecord* Ancestor) const {
    for (const TClassRecord* c = this; c; c = c->Parent)
        if (c == Ancestor) return true;
    return false;
}

TMessageHandler TClassRecord::FindOwnHandler(UINT Msg) const {
    for (const TMessageEntry* e = Messages; e && e->Handler; ++e)
        if (e->Msg == Msg) return e->Handler;
    return nullptr;
}

// The handler nearest to Start wins and no further one runs. Passing a parent's record as Start
// skips the handlers of the classes derived from it.
void TObject::DispatchFrom(TClass Start, TMessage& Message) {
    for (TClass c = Start; c; c = c->Parent) {
        if (TMessageHandler handler = c->FindOwnHandler(Message.Msg)) {
            handler(this, Message);
            return;
        }
    }
    DefaultHandler(Message);
}

// ---- TPersistent --------------------------------------------------------------------

DEFINE_CLASS(TPersistent)

void TPersistent::Assign(TPersistent* Source) {
    if (Source) {
        Source->AssignTo(this);
        return;
    }
    throw EConvertError(std::string("Cannot assign a nil to a ") + ClassName());
}

// Reached when Assign has handed the work to the source and its class does not override this, so
// an unsupported pair of types ends in an exception.
void TPersistent::AssignTo(TPersistent* Dest) {
    throw EConvertError(std::string("Cannot assign a ") + ClassName() + " to a " + Dest->ClassName());
}

// ---- TComponent ---------------------------------------------------------------------

DEFINE_CLASS(TComponent)

namespace {

// The components created while a stored definition is read, innermost reading last.
// Each list also serves the Loaded calls after its reading; a component that is
// destroyed before its Loaded leaves a null behind.
std::vector<std::vector<TComponent*>*> LoadLists;
int ReadingDepth = 0;

}  // namespace

TComponent::TComponent(TComponent* Owner) {
    if (!Owner) return;
    // A component joins the reading only if its owner is itself loading; others made meanwhile,
    // such as helpers with an unrelated owner, start out normal.
    if (ReadingDepth > 0 && Owner->FComponentState.Contains(csLoading)) {
        FComponentState += csLoading;
        LoadLists.back()->push_back(this);
    }
    // Insert sends no notice, since the derived parts of this object do not exist yet;
    // AfterConstruction sends opInsert later.
    Owner->Insert(this);
}

TComponent::~TComponent() {
    FComponentState += csDestroying;
    // Entries are nulled, not erased, so the index loop in ReadStoredDefinition keeps its place.
    for (auto* list : LoadLists) std::replace(list->begin(), list->end(), this, static_cast<TComponent*>(nullptr));
    // Those who asked are told first, then the owned components go, last first.
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        // The back link goes before the call, so the other side holds no pointer to this object
        // whatever its Notification does.
        other->FFreeNotifies.erase(std::remove(other->FFreeNotifies.begin(), other->FFreeNotifies.end(), this),
                                   other->FFreeNotifies.end());
        other->Notification(this, opRemove);
    }
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        // Clearing the owner first keeps the child's destructor from calling RemoveComponent on
        // this half-destroyed owner.
        Remove(c);
        delete c;
    }
    if (FOwner) FOwner->RemoveComponent(this);
}

int TComponent::ComponentIndex() const {
    if (!FOwner) return -1;
    auto& list = FOwner->FComponents;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TComponent::Insert(TComponent* Component) {
    FComponents.push_back(Component);
    Component->FOwner = this;
}

void TComponent::Remove(TComponent* Component) {
    FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), Component), FComponents.end());
    Component->FOwner = nullptr;
}

void TComponent::InsertComponent(TComponent* Component) {
    if (!Component || Component->FOwner == this) return;
    if (Component->FOwner) Component->FOwner->RemoveComponent(Component);
    Insert(Component);
    Notification(Component, opInsert);
}

void TComponent::RemoveComponent(TComponent* Component) {
    if (!Component || Component->FOwner != this) return;
    // Sent while the component is still in the list and has its owner, so handlers can still look
    // at both.
    Notification(Component, opRemove);
    Remove(Component);
}

void TComponent::FreeNotification(TComponent* Component) {
    if (!Component || Component == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), Component) != FFreeNotifies.end()) return;
    FFreeNotifies.push_back(Component);
    // The link is stored on both sides, so whichever of the two is destroyed first can find the
    // other and tell it.
    Component->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* Component) {
    if (!Component) return;
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), Component), FFreeNotifies.end());
    Component->FFreeNotifies.erase(
        std::remove(Component->FFreeNotifies.begin(), Component->FFreeNotifies.end(), this),
        Component->FFreeNotifies.end());
}

void TComponent::Notification(TComponent* Component, TOperation Operation) {
    if (Operation == opRemove && Component) RemoveFreeNotification(Component);
    // An owned component may go away while it is told; walk what is left, last first.
    for (std::size_t i = FComponents.size(); i > 0; --i) {
        // With five children, if the call at i = 5 removes two, i = 4 is skipped and the walk goes
        // on at i = 3.
        if (i > FComponents.size()) continue;
        FComponents[i - 1]->Notification(Component, Operation);
    }
}

void TComponent::AfterConstruction() {
    if (FOwner) FOwner->Notification(this, opInsert);
}

void TComponent::Loaded() { FComponentState -= csLoading; }

void TComponent::ReadStoredDefinition() {
    std::vector<TComponent*> loaded;
    FComponentState += csLoading;
    LoadLists.push_back(&loaded);
    ++ReadingDepth;
    struct Unwind {
        // Also runs when StoredDefinition throws, so the depth and the list stack return to their
        // earlier state.
        ~Unwind() {
            if (reading) --ReadingDepth;
            LoadLists.pop_back();
        }
        bool reading = true;
    } unwind;
    StoredDefinition();
    // Lowered before the Loaded calls, so components created by them are not marked as loading
    // unless an outer reading is still going on.
    --ReadingDepth;
    unwind.reading = false;
    Loaded();
    // Goes by index and rereads the size because a Loaded call may append to the list; components
    // whose csLoading is already cleared are passed over.
    for (std::size_t i = 0; i < loaded.size(); ++i)
        if (TComponent* c = loaded[i]; c && c->FComponentState.Contains(csLoading)) c->Loaded();
}

// ---- Strings ------------------------------------------------------------------------

namespace {

int Compare(DWORD flags, std::string_view a, std::string_view b) {
    int r = CompareStringA(LOCALE_USER_DEFAULT, flags, a.data(), static_cast<int>(a.size()), b.data(),
                           static_cast<int>(b.size()));
    // CompareStringA returns 1, 2 or 3, which become -1, 0 or 1; its 0 means failure, and then the
    // bytes are compared instead.
    return r == 0 ? a.compare(b) : r - CSTR_EQUAL;
}

}  // namespace

int AnsiCompareText(std::string_view A, std::string_view B) { return Compare(NORM_IGNORECASE, A, B); }
int AnsiCompareStr(std::string_view A, std::string_view B) { return Compare(0, A, B); }

std::vector<std::string> ReadFileLines(const std::string& FileName) {
    HANDLE file = CreateFileA(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw Exception("Cannot open file \"" + FileName + "\"");
    std::string text;
    char buffer[65536];
    DWORD read = 0;
    bool ok = true;
    while ((ok = ReadFile(file, buffer, sizeof(buffer), &read, nullptr) != FALSE) && read > 0) text.append(buffer, read);
    CloseHandle(file);
    if (!ok) throw Exception("Cannot read file \"" + FileName + "\"");

    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\r' && c != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        // Takes CR LF as one line end: "a\r\n\nb" gives "a", "" and "b".
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Keeps a last line that has no line end; a file ending in one gets no extra empty line.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace classlib
