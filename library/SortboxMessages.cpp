/*
 * Turns a message key of the item library into the text to show, looking first in a fixed table
 * and passing a key it lacks to Messages::text. Markers such as %1 are returned unfilled, for the
 * caller to replace.
 */
#include "library/SortboxMessages.h"

#include "platform/Messages.h"

#include <QHash>

QString sortboxText(const QString& key) {
    // Built at the first call and kept for the rest of the run. Keys match exactly, including
    // case, and an entry here takes precedence over one with the same key in Messages. Where a
    // text has both %1 and %2, the order of the values matters: "logNotWritten" takes the place
    // first and the reason second.
    static const QHash<QString, QString> texts = {
        {QStringLiteral("Sortbox"), QStringLiteral("Sortbox")},
        {QStringLiteral("All items"), QStringLiteral("All items")},
        {QStringLiteral("sortboxName"), QStringLiteral("Sequence")},
        {QStringLiteral("sortboxContents"), QStringLiteral("Show")},
        {QStringLiteral("Input!nil"), QStringLiteral("Input name & contents !")},
        {QStringLiteral("Name!nil"), QStringLiteral("Input name !")},
        {QStringLiteral("Duplicate"), QStringLiteral("Duplicated item was ignored.")},
        {QStringLiteral("DuplicateIn"),
         QStringLiteral("There is the item, which is contained by %1. Duplicated item was ignored.")},
        {QStringLiteral("Duplicate2"), QStringLiteral("Duplicated group was ignored.")},
        {QStringLiteral("nilIgnored"), QStringLiteral("Nil at name or contents was ignored")},
        {QStringLiteral("removeAll"), QStringLiteral("%1 can not be removed.")},
        {QStringLiteral("deleteGroupAlert"), QStringLiteral("Groups %1 will be deleted.")},
        {QStringLiteral("deleteAlert"), QStringLiteral("Items of Groups %1 will be deleted.")},
        {QStringLiteral("logicTooDeep"), QStringLiteral("Groups cannot be built on each other any deeper.")},
        {QStringLiteral("notLibraryFile"), QStringLiteral("This file is not an item library.")},
        {QStringLiteral("noItemRemoved"), QStringLiteral("No item was removed.")},
        {QStringLiteral("oneItemRemoved"), QStringLiteral("One item was removed.")},
        {QStringLiteral("itemsRemoved"), QStringLiteral("%1 items were removed.")},
        {QStringLiteral("logNotWritten"), QStringLiteral("The log could not be written to %1: %2")},
        {QStringLiteral("logInUtf8"),
         QStringLiteral("Some names cannot be written in Shift JIS: the log %1 was written in UTF-8.")},
        {QStringLiteral("libraryNotSaved"), QStringLiteral("The item library could not be saved: %1")},
        {QStringLiteral("saveLibrary"), QStringLiteral("Do you want to save the changes of the item library?")},
        {QStringLiteral("speechUnavailable"), QStringLiteral("Speech is not available on this computer.")},
    };
    // constFind tells a missing key from an entry and adds nothing to the table. "removeAll" gives
    // "%1 can not be removed.", which arg("All items") turns into "All items can not be removed."
    auto it = texts.constFind(key);
    return it == texts.constEnd() ? Messages::text(key) : it.value();
}
