/*
 * Checks the three-way merge of a list's rows. "base" holds the rows as last read, "mine" this
 * process's edits, and "theirs" what another process saved since then. Each case is written with
 * short row names, and a trailing "-" marks a row whose Inc is not "1". Across the cases, the
 * merge keeps mine's order and puts rows only they added after it. A row they removed is dropped,
 * unless this side changed it.
 */
#include "core/lists/ListLock.h"

#include <gtest/gtest.h>

using namespace rb;

namespace {
// Makes a fresh record whose Source is the name under /media/, with the given Inc.
ItemRecord rec(const char* name, const char* inc = "1") {
    ItemRecord r = ItemRecord::NewItem();
    r.ItemName = QString::fromLatin1(name);
    r.Source = QStringLiteral("/media/") + r.ItemName;
    r.Inc = QString::fromLatin1(inc);
    return r;
}
// Adds "-" to any row whose Inc is not "1", so the merged mark state shows in the expected lists.
std::vector<QString> names(const std::vector<ItemRecord>& rows) {
    std::vector<QString> out;
    for (const ItemRecord& r : rows)
        out.push_back(r.ItemName + (r.Inc == QLatin1String("1") ? "" : "-"));
    return out;
}
} // namespace

TEST(MergeListChanges, NoProcessUndoesAnother) {
    const ItemRecord a = rec("a"), b = rec("b"), c = rec("c"), x = rec("x"), y = rec("y"),
                     bOff = rec("b", "0");
    const struct {
        const char* what;
        std::vector<ItemRecord> base, mine, theirs;
        std::vector<QString> want;
    } cases[] = {
        {"only they changed it", {a, b}, {a, b}, {a, b, x}, {"a", "b", "x"}},
        {"only I changed it", {a, b}, {b, a}, {a, b}, {"b", "a"}},
        {"I moved a row, they added one", {a, b, c}, {c, a, b}, {a, b, c, x}, {"c", "a", "b", "x"}},
        {"I added, they added", {a}, {a, y}, {a, x}, {"a", "y", "x"}},
        {"they removed a row I left alone", {a, b, c}, {a, b, c, y}, {a, c}, {"a", "c", "y"}},
        {"they removed a row I unmarked", {a, b}, {a, bOff}, {a}, {"a", "b-"}},
        {"they unmarked a row I kept", {a, b}, {b, a, y}, {a, bOff}, {"a", "y", "b-"}},
        {"they added the same file again", {a}, {a, y}, {a, a}, {"a", "y", "a"}},
        {"I removed a row, they added one", {a, b}, {a}, {a, b, x}, {"a", "x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(MergeListChanges(c.base, c.mine, c.theirs)), c.want) << c.what;
}
