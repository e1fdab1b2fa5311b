// The class library's object model: message tables and dispatch along the class chain
// on real windows, components with ownership, notifications and stored definitions,
// assignment, published properties and the string list.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "ClassLibSupport.h"
#include "classlib/ClassLib.h"

using namespace classlib;

namespace {

// googletest takes ownership of the environment and sets it up before the first test of the whole
// program. Registering it from an initializer gets it in before the tests start.
const auto* const Env = testing::AddGlobalTestEnvironment(new testsupport::ClassLibEnvironment);

// Shared by the probe classes below, in the order their handlers run; each test clears it before
// it sends anything.
std::vector<std::string> Log;

constexpr UINT WM_PROBE = WM_USER + 1;      // handled by both classes
constexpr UINT WM_BASE_ONLY = WM_USER + 2;  // handled by the base class, which goes on
constexpr UINT WM_NOBODY = WM_USER + 3;     // in no table

// The lower of two probe classes. It answers WM_PROBE itself and passes WM_BASE_ONLY on, so the
// log shows how far a message travels up the chain.
class TBaseProbe : public TCustomControl {
    CLASSLIB_CLASS(TBaseProbe, TCustomControl)
    using TCustomControl::TCustomControl;
    void DefaultHandler(TMessage& Message) override {
        // Ordinary window messages come through here too; leaving them out keeps the log down to
        // the messages under test.
        if (Message.Msg >= WM_USER) Log.push_back("default");
        inherited::DefaultHandler(Message);
    }

protected:
    void WMProbe(TMessage& Message) {
        Log.push_back("base");
        // Not zero, so the test can tell this answer from an unhandled message and see what the
        // derived class adds to it.
        Message.Result = 7;
    }
    void WMBaseOnly(TMessage& Message) {
        Log.push_back("base only");
        // Starts the search at the parent's table. Starting at this class would find this same
        // handler again and never end.
        DispatchFrom(&inherited::ClassRecord, Message);
    }
};

// Handles WM_PROBE again on top of TBaseProbe and has no entry for WM_BASE_ONLY, which must then
// be found one class up.
class TDerivedProbe : public TBaseProbe {
    CLASSLIB_CLASS(TDerivedProbe, TBaseProbe)
    using TBaseProbe::TBaseProbe;

protected:
    // Hides the base method instead of overriding it; which of the two runs is decided by the
    // message tables alone.
    void WMProbe(TMessage& Message) {
        Log.push_back("derived");
        DispatchFrom(&inherited::ClassRecord, Message);
        // Must follow the dispatch, because the base handler overwrites Result: 7 is set there and
        // becomes 8 here.
        Message.Result += 1;
    }
};

BEGIN_MESSAGE_TABLE(TBaseProbe)
    MESSAGE_METHOD(WM_PROBE, WMProbe)
    MESSAGE_METHOD(WM_BASE_ONLY, WMBaseOnly)
END_MESSAGE_TABLE(TBaseProbe)

BEGIN_MESSAGE_TABLE(TDerivedProbe)
    MESSAGE_METHOD(WM_PROBE, WMProbe)
END_MESSAGE_TABLE(TDerivedProbe)

struct DispatchCase {
    // The message to send, the handlers expected to log in order, and the result the sender must
    // get back.
    UINT Msg;
    std::vector<std::string> Log;
    LRESULT Result;
};

class MessageDispatch : public testsupport::ShownForm, public testing::WithParamInterface<DispatchCase> {};

TEST_P(MessageDispatch, WalksTheClassChainToTheWindowProcedure) {
    auto* probe = Create<TDerivedProbe>(Form);
    probe->SetParent(Form);
    HWND window = probe->Handle();
    // The window must lead back to its control, or messages sent to it could not reach the probe's
    // tables.
    ASSERT_EQ(FindControl(window), probe);

    // Making the window may have logged something already, so the log starts afresh here.
    Log.clear();
    EXPECT_EQ(SendMessageA(window, GetParam().Msg, 0, 0), GetParam().Result) << "through the window";
    EXPECT_EQ(Log, GetParam().Log);
    Log.clear();
    // Perform must run the same handlers and give the same result as the route through the window.
    EXPECT_EQ(probe->Perform(GetParam().Msg, 0, 0), GetParam().Result) << "through Perform";
    EXPECT_EQ(Log, GetParam().Log);
}

// WM_PROBE runs the derived handler, then the base one, and returns 7 + 1 = 8. WM_BASE_ONLY skips
// the derived table, logs in the base and ends in the default handler with 0. WM_NOBODY goes
// straight to the default handler.
INSTANTIATE_TEST_SUITE_P(Tables, MessageDispatch,
                         testing::Values(DispatchCase{WM_PROBE, {"derived", "base"}, 8},
                                         DispatchCase{WM_BASE_ONLY, {"base only", "default"}, 0},
                                         DispatchCase{WM_NOBODY, {"default"}, 0}));

// Code that looks a handler up finds the address in the class's own table only.
TEST(MessageTables, AreStaticRecordsOfEachClassOwnHandlers) {
    auto formHandler = TCustomForm::ClassRecord.FindOwnHandler(CM_SHOWINGCHANGED);
    EXPECT_EQ(reinterpret_cast<void*>(formHandler), reinterpret_cast<void*>(&TCustomForm::CMShowingChanged));
    // TForm reacts to the message through its parent, yet has no entry of its own, so such a
    // lookup must name the class that declares the handler.
    EXPECT_EQ(TForm::ClassRecord.FindOwnHandler(CM_SHOWINGCHANGED), nullptr);
    EXPECT_NE(TWinControl::ClassRecord.FindOwnHandler(CM_SHOWINGCHANGED), nullptr);
    // TCustomForm replaces the entry of TWinControl, so the two tables must hold different
    // addresses.
    EXPECT_NE(TWinControl::ClassRecord.FindOwnHandler(CM_SHOWINGCHANGED), formHandler);
    EXPECT_EQ(TForm::ClassRecord.FindOwnHandler(0), nullptr) << "the end of a table is no entry";

    auto* form = Create<TForm>(nullptr, 0);
    EXPECT_STREQ(form->ClassName(), "TForm");
    EXPECT_EQ(form->ClassType(), &TForm::ClassRecord);
    EXPECT_TRUE(form->InheritsFrom(&TCustomForm::ClassRecord));
    EXPECT_TRUE(form->InheritsFrom(&TObject::ClassRecord));
    EXPECT_FALSE(form->InheritsFrom(&TCustomFrame::ClassRecord));
    delete form;
}

// ---- Components ---------------------------------------------------------------------

struct Event {
    std::string Who;
    // Compared as an address only, since the component may already be deleted when the events are
    // checked.
    TComponent* Component;
    TOperation Operation;
    bool operator==(const Event&) const = default;
};
std::vector<Event> Events;
// Counts TRecorder objects only; other components leave it alone.
int Destroyed = 0;

// Notes each notification under its own name, so the tests can tell who was told and in what
// order.
class TRecorder : public TComponent {
    CLASSLIB_CLASS(TRecorder, TComponent)
    TRecorder(TComponent* Owner, std::string Who) : TComponent(Owner), Who(std::move(Who)) {}
    ~TRecorder() override { ++Destroyed; }
    void Notification(TComponent* Component, TOperation Operation) override {
        Events.push_back({Who, Component, Operation});
        inherited::Notification(Component, Operation);
    }
    std::string Who;
};

BEGIN_MESSAGE_TABLE(TRecorder)
END_MESSAGE_TABLE(TRecorder)

TEST(ComponentNotification, ReachesTheOwnerAndEveryOwnedComponentOnInsertAndRemove) {
    Events.clear();
    auto* owner = Create<TRecorder>(nullptr, "owner");
    auto* sibling = Create<TRecorder>(owner, "sibling");
    // Making the sibling notified the owner, so those events are dropped before the part under
    // test.
    Events.clear();

    auto* added = Create<TComponent>(owner);
    // The owner hears of the new component first, then the component it already owned.
    EXPECT_EQ(Events, (std::vector<Event>{{"owner", added, opInsert}, {"sibling", added, opInsert}}));
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(1), added);
    EXPECT_EQ(added->ComponentIndex(), 1);

    Events.clear();
    delete added;
    // The pointer is dangling by now and serves only as a value to compare.
    EXPECT_EQ(Events, (std::vector<Event>{{"owner", added, opRemove}, {"sibling", added, opRemove}}));
    EXPECT_EQ(owner->ComponentCount(), 1);

    // The owner and the sibling are the two recorders left; the deleted component was no TRecorder
    // and would not count anyway.
    Destroyed = 0;
    delete owner;
    EXPECT_EQ(Destroyed, 2) << "the owner frees what it owns";
    (void)sibling;
}

TEST(ComponentNotification, FreeNotificationTellsAComponentOfAnotherOwner) {
    Events.clear();
    auto* watcher = Create<TRecorder>(nullptr, "watcher");
    auto* watched = Create<TComponent>(nullptr);
    // The two have no owner in common, so without this request the watcher would not hear of the
    // deletion.
    watched->FreeNotification(watcher);
    delete watched;
    EXPECT_EQ(Events, (std::vector<Event>{{"watcher", watched, opRemove}}));

    // Once the watcher is gone, the watched one has nobody to tell.
    auto* other = Create<TComponent>(nullptr);
    other->FreeNotification(watcher);
    // Goes first on purpose: its end must also cancel the request held by the other component, or
    // the deletion below would call a dead object.
    delete watcher;
    Events.clear();
    delete other;
    EXPECT_TRUE(Events.empty());
}

// A form whose stored definition makes a label and a component, noting states as it goes.
std::vector<std::string> LoadLog;

// Turns the csLoading flag into a word for the log, so each entry shows the state at that moment.
std::string Loading(const TComponent* c) { return c->ComponentState().Contains(csLoading) ? "loading" : "done"; }

// Logs from its constructor as well, which shows that csLoading is already set while a component
// of a definition is being constructed.
class TLoadedLabel : public TLabel {
    CLASSLIB_CLASS(TLoadedLabel, TLabel)
    explicit TLoadedLabel(TComponent* Owner) : TLabel(Owner) { LoadLog.push_back("label created " + Loading(this)); }
    void Loaded() override {
        LoadLog.push_back("label Loaded " + Loading(this));
        inherited::Loaded();
    }
};

// A component that is not a control, so Loaded is also checked for parts that have no parent.
class TLoadedPart : public TComponent {
    CLASSLIB_CLASS(TLoadedPart, TComponent)
    using TComponent::TComponent;
    void Loaded() override {
        LoadLog.push_back("part Loaded " + Loading(this));
        inherited::Loaded();
    }
};

class TDefinedForm : public TForm {
    CLASSLIB_CLASS(TDefinedForm, TForm)
    using TForm::TForm;
    void Loaded() override {
        LoadLog.push_back("form Loaded " + Loading(this));
        inherited::Loaded();
    }
    void Notification(TComponent* Component, TOperation Operation) override {
        // Only insertions are logged. The entry carries the final class name and comes after the
        // label's constructor entry, so the owner is told once the component is fully built.
        if (Operation == opInsert) LoadLog.push_back(std::string("insert ") + Component->ClassName() + " " + Loading(this));
        inherited::Notification(Component, Operation);
    }
    bool FailDefinition = false;

protected:
    void StoredDefinition() override {
        LoadLog.push_back("definition " + Loading(this));
        auto* label = Create<TLoadedLabel>(this);
        label->SetName("Label1");
        label->SetParent(this);
        // Thrown when the label already exists, so the clean-up has to deal with a partly built
        // form.
        if (FailDefinition) throw Exception("broken definition");
        Create<TLoadedPart>(this)->SetName("Part1");
    }
};

DEFINE_CLASS(TLoadedLabel)
DEFINE_CLASS(TLoadedPart)
DEFINE_CLASS(TDefinedForm)

TEST(StoredDefinition, BuildsTheComponentsWhileLoadingThenRunsLoaded) {
    LoadLog.clear();
    // Create without the extra 0 reads the stored definition and then runs Loaded.
    auto* form = Create<TDefinedForm>(nullptr);
    // Loaded starts only after the whole definition has run, so a Loaded method can count on the
    // other parts being there. The form comes first, then its components in the order they were
    // made.
    EXPECT_EQ(LoadLog, (std::vector<std::string>{
                           "definition loading",
                           "label created loading",
                           "insert TLoadedLabel loading",
                           "insert TLoadedPart loading",
                           "form Loaded loading",
                           "label Loaded loading",
                           "part Loaded loading",
                       }));
    ASSERT_EQ(form->ComponentCount(), 2);
    EXPECT_EQ(form->Components(0)->Name(), "Label1");
    // Both parts are components of the form, but only the label was given it as a parent.
    EXPECT_EQ(form->ControlCount(), 1);
    for (int i = 0; i < form->ComponentCount(); ++i) EXPECT_EQ(Loading(form->Components(i)), "done");
    EXPECT_EQ(Loading(form), "done");

    // Made afterwards, a component is not loading.
    LoadLog.clear();
    auto* later = Create<TLoadedPart>(form);
    EXPECT_EQ(Loading(later), "done");
    // There is no Loaded entry, because the part was not made by a definition.
    EXPECT_EQ(LoadLog, (std::vector<std::string>{"insert TLoadedPart done"}));
    delete form;
}

TEST(StoredDefinition, CreateNewReadsNoDefinitionAndRunsNoLoaded) {
    LoadLog.clear();
    // The extra 0 picks the way of making a form that skips the definition, so even the insert
    // entries are missing.
    auto* form = Create<TDefinedForm>(nullptr, 0);
    EXPECT_TRUE(LoadLog.empty());
    EXPECT_EQ(form->ComponentCount(), 0);
    EXPECT_EQ(Loading(form), "done");
    delete form;
}

TEST(StoredDefinition, AFormMadeWithoutCreateRefusesAWindowInsteadOfRunningUnloaded) {
    // A bare new runs just the constructor and none of the loading that Create adds after it.
    auto* form = new TDefinedForm(nullptr);
    EXPECT_THROW(form->Handle(), EInvalidOperation);
    delete form;
}

TEST(StoredDefinition, AFailingDefinitionFreesTheFormAndLeavesNoLoadingBehind) {
    // The flag is set in the constructor because Create runs the definition before it returns, too
    // early for the test to set it.
    struct TFailingForm : TDefinedForm {
        explicit TFailingForm(TComponent* Owner) : TDefinedForm(Owner) { FailDefinition = true; }
    };
    auto* owner = Create<TRecorder>(nullptr, "owner");
    // No pointer comes back from a failed Create, so Create itself has to free the form.
    EXPECT_THROW(Create<TFailingForm>(owner), Exception);
    EXPECT_EQ(owner->ComponentCount(), 0) << "the half-made form is gone from its owner";
    // Made after the failure, this part would report loading if the failed form had left the
    // loading phase open.
    auto* after = Create<TLoadedPart>(owner);
    EXPECT_EQ(Loading(after), "done");
    delete owner;
}

// ---- Assign -------------------------------------------------------------------------

TEST(Persistent, AssignBetweenUnrelatedClassesRaisesTheConversionError) {
    TFont font;
    TBrush brush;
    try {
        brush.Assign(&font);
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        // The message names the source first and the target second.
        EXPECT_EQ(e.Message, "Cannot assign a TFont to a TBrush");
    }
    // A null source raises the same error; it does not reset the brush.
    EXPECT_THROW(brush.Assign(nullptr), EConvertError);
    TPen pen;
    EXPECT_THROW(brush.Assign(&pen), EConvertError) << "one colour, but not a brush";

    TFont other;
    other.SetName("Arial");
    other.SetColor(clBlue);
    font.Assign(&other);
    EXPECT_EQ(font.Name(), "Arial");
    EXPECT_EQ(font.Color(), clBlue);
}

// ---- Published properties -----------------------------------------------------------

class TPublishing : public TComponent {
    CLASSLIB_CLASS(TPublishing, TComponent)
    using TComponent::TComponent;
    // This getter and its setter are what the published entry for Link goes through, as the tests
    // below show by reading the object directly.
    TComponent* Link() const { return FLink; }
    void SetLink(TComponent* Value) { FLink = Value; }
    TWindowState State() const { return FState; }
    void SetState(TWindowState Value) { FState = Value; }

private:
    TComponent* FLink = nullptr;
    TWindowState FState = wsNormal;
};
// Publishes nothing itself, so a property found on it must come from the parent's table.
class TPublishingChild : public TPublishing {
    CLASSLIB_CLASS(TPublishingChild, TPublishing)
    using TPublishing::TPublishing;
};

// The entry for Link also names the class that a value must have, which is what lets a wrong
// object be refused.
BEGIN_PUBLISHED(TPublishing)
    PUBLISHED_OBJECT(TPublishing, Link, TComponent)
    PUBLISHED_ORDINAL(TPublishing, State)
END_PUBLISHED(TPublishing)
DEFINE_CLASS_PUBLISHED(TPublishing)
DEFINE_CLASS(TPublishingChild)

TEST(PublishedProperties, AreFoundByNameWithoutRegardToCaseAlongTheClassChain) {
    TPublishingChild object(nullptr);
    TComponent target(nullptr);
    const TPropInfo* link = GetPropInfo(&object, "LINK");
    ASSERT_NE(link, nullptr);
    SetObjectProp(&object, link, &target);
    EXPECT_EQ(object.Link(), &target);
    EXPECT_EQ(GetObjectProp(&object, link), &target);

    const TPropInfo* state = GetPropInfo(&object, "state");
    ASSERT_NE(state, nullptr);
    // The enumeration travels as a plain ordinal and has to arrive in the setter as the same
    // state.
    SetOrdProp(&object, state, wsMaximized);
    EXPECT_EQ(object.State(), wsMaximized);
    EXPECT_EQ(GetOrdProp(&object, state), wsMaximized);

    // An unknown name, a class without that property and a null object all give a null pointer
    // rather than an exception.
    EXPECT_EQ(GetPropInfo(&object, "Missing"), nullptr);
    EXPECT_EQ(GetPropInfo(&target, "Link"), nullptr);
    EXPECT_EQ(GetPropInfo(nullptr, "Link"), nullptr);
}

TEST(PublishedProperties, RefuseValuesOfTheWrongKindOrClass) {
    TPublishing object(nullptr);
    TFont font;
    EXPECT_THROW(SetObjectProp(&object, GetPropInfo(&object, "Link"), &font), EConvertError);
    // The class is checked before the setter runs, so a refused value leaves the property as it
    // was.
    EXPECT_EQ(object.Link(), nullptr);
    EXPECT_THROW(SetOrdProp(&object, GetPropInfo(&object, "Link"), 1), EConvertError);
    EXPECT_THROW(GetObjectProp(&object, GetPropInfo(&object, "State")), EConvertError);
    // The null result of a failed lookup may be passed on: it raises here and is not followed.
    EXPECT_THROW(GetObjectProp(&object, nullptr), EConvertError);
}

// ---- String list --------------------------------------------------------------------

TEST(StringList, SortsByTheLocaleWithoutRegardToCaseAndFindsByBinarySearch) {
    TStringList<int> list;
    // The literal is split after the escape because a following "a" would be read as another hex
    // digit.
    const char* keys[] = {"fa", "Dlg_OK", "\xE9" "a", "ea", "dlg_cancel", "B"};
    // Each string carries its original position, so the test can see whether data move along with
    // their strings.
    for (int i = 0; i < 6; ++i) list.AddObject(keys[i], i);
    // Find searches by halves and needs the list in this order.
    list.Sort();
    std::vector<std::string> sorted;
    for (int i = 0; i < list.Count(); ++i) sorted.push_back(list.Strings(i));
    // The accented e sorts with e, not after every ASCII letter as its byte would.
    EXPECT_EQ(sorted, (std::vector<std::string>{"B", "dlg_cancel", "Dlg_OK", "ea", "\xE9" "a", "fa"}));

    int index = -1;
    ASSERT_TRUE(list.Find("DLG_ok", index));
    EXPECT_EQ(list.Strings(index), "Dlg_OK");
    // "Dlg_OK" was added with 1 and now stands at index 2, so the datum must have moved with it.
    EXPECT_EQ(list.Objects(index), 1) << "each datum stays with its string";
    EXPECT_FALSE(list.Find("zz", index));
    // A miss sets index to the place for insertion: "zz" belongs after all six strings, which
    // gives 6, and "c" below belongs between "B" and "dlg_cancel", which gives 1.
    EXPECT_EQ(index, list.Count());
    EXPECT_FALSE(list.Find("c", index));
    EXPECT_EQ(list.Strings(index), "dlg_cancel") << "where it would go";

    list.SetCaseSensitive(true);
    // The same word was found above in other case; now only the exact spelling "Dlg_OK" would
    // match.
    EXPECT_FALSE(list.Find("DLG_OK", index));
}

struct LinesCase {
    // The raw content of the file, line breaks included, next to the lines it must load as.
    std::string Bytes;
    std::vector<std::string> Lines;
};

class StringListFile : public testing::TestWithParam<LinesCase> {};

TEST_P(StringListFile, SplitsLinesAtCrLfLfOrCr) {
    char path[MAX_PATH], name[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    // With 0 as its number argument the call picks an unused name and also creates the file, which
    // is why the test deletes it at the end.
    GetTempFileNameA(path, "sl", 0, name);
    {
        // Binary mode keeps the stream from turning "\n" into "\r\n". The block closes the file
        // before it is loaded.
        std::ofstream out(name, std::ios::binary);
        out << GetParam().Bytes;
    }
    TStringList<> list;
    // Loading must replace the content, so this line may not show up in the result.
    list.Add("old");
    list.LoadFromFile(name);
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
    EXPECT_EQ(lines, GetParam().Lines);
    DeleteFileA(name);
}

// In "a\r\r\nb" the first CR ends "a", the CR LF pair ends an empty line, and "b" is left. A break
// at the very end adds no further line: "\n" gives one empty line, while an empty file gives none.
INSTANTIATE_TEST_SUITE_P(Endings, StringListFile,
                         testing::Values(LinesCase{"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
                                         LinesCase{"a\r\n\r\nb\r\n", {"a", "", "b"}},
                                         LinesCase{"a\r\r\nb", {"a", "", "b"}},
                                         LinesCase{"\n", {""}}, LinesCase{"", {}},
                                         LinesCase{"=5\nkey=x,Srv:Topic", {"=5", "key=x,Srv:Topic"}}));

TEST(StringList, LoadingAMissingFileRaises) {
    TStringList<> list;
    // A missing file must not pass for an empty one, which loads as a list without lines.
    EXPECT_THROW(list.LoadFromFile("Z:\\no\\such\\file.id"), Exception);
}

}  // namespace
