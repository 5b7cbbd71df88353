#include "platform/Messages.h"

#include <QHash>

namespace {
const QHash<QString, QString>& texts() {
    static const QHash<QString, QString> t = {
        {QStringLiteral("startString"),
         QStringLiteral("This document holds no sequence yet. Insert sequences or files, or open a document.")},
        {QStringLiteral("badDocument"), QStringLiteral("This file could not be read as an Alignarix document.")},
        {QStringLiteral("notDocument"), QStringLiteral("This file does not hold an Alignarix document.")},
        {QStringLiteral("droppedRecords"),
         QStringLiteral("Some selections, boxes or hits of this file belonged to no sequence and were left out.")},
        {QStringLiteral("notYetReadable"), QStringLiteral("Files of this kind cannot be read yet.")},
        {QStringLiteral("unknownFileType"), QStringLiteral("Alignarix does not know files of this kind.")},
        {QStringLiteral("cannotRead"), QStringLiteral("The file could not be read.")},
        {QStringLiteral("cannotSave"), QStringLiteral("The document could not be saved.")},
        {QStringLiteral("nonResidues"), QStringLiteral("Characters that are no residues were left out.")},
        {QStringLiteral("replaceExisting"), QStringLiteral("A file with this name already exists. Replace it?")},
        {QStringLiteral("CapsLockAlert"),
         QStringLiteral("Now, caps lock has been using for 'Right-locked edit' function. If you do not want to use this "
                        "function, you should change the 'Preferences' in the 'Alignarix' menu.")},
        {QStringLiteral("Never delete last charactor."), QStringLiteral("Never delete last charactor.")},
        {QStringLiteral("developerMode"),
         QStringLiteral("This is developer mode. This function is now building. Please escape from this function.")},
    };
    return t;
}
} // namespace

QString Messages::text(const QString& key) {
    return texts().value(key, key);
}
