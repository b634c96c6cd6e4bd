// Which file names an items list can keep. A name holding a line break or a piece of the list
// file's markup would cut its record short when the list is read back, so the adding refuses it
// with its reason; every name it takes reads back as it was.
#include "core/lists/AddingRules.h"
#include "core/lists/FileAdder.h"
#include "core/lists/ItemRange.h"
#include "core/lists/ItemsListFile.h"
#include "core/settings/Prompt.h"
#include "support/TestEnv.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rb;

namespace {
QString markupRefusal(const QString& markup) {
    return "The file name holds \"" + markup + "\", which an items list cannot keep.";
}
} // namespace

TEST(AddingNames, NamesHoldingTheListsMarkupAreRefusedAndTheOthersReadBack) {
    const struct {
        const char* name;
        const char* markup; // empty: the name is taken
    } cases[] = {
        {"e<ITEM>f.wav", "<ITEM>"},
        {"e</ITEM>f.wav", "</ITEM>"},
        {"a<Source>b.wav", "<Source>"},
        {"x</Item Name>.wav", "</Item Name>"},
        {"<COL_PERCENT>.wav", "<COL_PERCENT>"},
        // The grid's name loses the first ":", "<" and ">": this one would be "<ITEM>.wav".
        {"<<IT:EM>>.wav", "<ITEM>"},
        {"a<b>c.wav", ""},
        {"<item>.wav", ""},
        {"<ITEM.wav", ""},
        {"<Source >.wav", ""},
        {"<<>>.wav", ""},
    };
    for (const auto& c : cases) {
        const QString path = QStringLiteral("/media/in/") + QString::fromUtf8(c.name);
        const QString markup = QString::fromUtf8(c.markup);
        if (!markup.isEmpty()) {
            EXPECT_EQ(NameRefusal(path), markupRefusal(markup)) << c.name;
            continue;
        }
        EXPECT_EQ(NameRefusal(path), QString()) << c.name;
        // Two records of it, written and read back: both whole, with the name as it was.
        const ItemRecord r = MakeAddedItem(path, 1000, ProbeTexts{});
        const ItemsListContent back = ParseItemsList(ItemsListBytes({r, r}), KeepEverySource);
        ASSERT_EQ(back.items.size(), 2u) << c.name;
        for (const ItemRecord& b : back.items) {
            EXPECT_EQ(b.Source, path);
            EXPECT_EQ(b.ItemName, r.ItemName);
            EXPECT_EQ(b.Range, "All");
        }
    }
}

TEST(AddingNames, TheAddingRefusesARealFileWithSuchANameAndTakesTheNext) {
    QTemporaryDir dir;
    const QString bad = dir.path() + "/e<ITEM>f.wav", good = dir.path() + "/good.wav";
    ASSERT_TRUE(test::MakeClip(bad, 1, false, true));
    ASSERT_TRUE(test::MakeClip(good, 1, false, true));
    auto prompt = std::make_shared<ScriptedPrompt>();
    SetPromptService(prompt);
    FileAdder adder({bad, good}, {});
    std::vector<ItemRecord> rows;
    QObject::connect(&adder, &FileAdder::accepted, [&](const ItemRecord& r) { rows.push_back(r); });
    QEventLoop loop;
    QObject::connect(&adder, &FileAdder::finished, &loop, &QEventLoop::quit);
    adder.start();
    loop.exec();
    SetPromptService(nullptr);
    EXPECT_EQ(prompt->asked, QStringList{CannotAddMessage(bad, markupRefusal("<ITEM>"))});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Source, good);
}

// Tags are the item's other free texts: the properties window, `list set` and the options'
// default tags refuse markup in them, and an item refused keeps the tags it had.
TEST(AddingNames, TagsHoldingTheListsMarkupAreRefusedAndTheItemKeepsItsOwn) {
    ItemRecord item = MakeAddedItem(QStringLiteral("/media/in/a.wav"), 1000, ProbeTexts{});
    EXPECT_EQ(ApplyTags(item, "Title", "Ann", "x"), QString());
    EXPECT_EQ(ApplyTags(item, "New", "a<ITEM>b", "y"),
              QStringLiteral("A tag holds \"<ITEM>\", which an items list cannot keep."));
    EXPECT_EQ(ApplyTags(item, "New", "Bob", "x</ITEM>"),
              QStringLiteral("A tag holds \"</ITEM>\", which an items list cannot keep."));
    EXPECT_EQ(item.TagTitle, "Title");
    EXPECT_EQ(item.TagAuth, "Ann");
    EXPECT_EQ(ApplyTags(item, "<b>Bold</b>", "Bob", "c"), QString());
    const ItemsListContent back = ParseItemsList(ItemsListBytes({item, item}), KeepEverySource);
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.items[1].TagTitle, "<b>Bold</b>");
}
