#pragma once

#include "model/LibraryDic.h"
#include "platform/archive/ArchiveObject.h"

#include <QByteArray>
#include <QString>

// The item library's root as archive objects and back. Records shared by several groups, the
// operands of logic groups and the rows of mode-2 items are written once and referenced after.
arc::ObjectPtr libraryObject(const LibraryDicPtr& root, int sequenceClassVersion = kSequenceClassVersion);

struct LibraryReadResult {
    LibraryDicPtr root;
    QString error; // empty on success
    bool ok() const { return error.isEmpty(); }
};
// Refuses records of the wrong kind and logic groups that reach themselves through their operands.
LibraryReadResult libraryFromObject(const arc::ObjectPtr& object);

// The item-library file (".sbxf"): the root archived alone.
QByteArray archiveLibrary(const LibraryDicPtr& root);
LibraryReadResult unarchiveLibrary(const QByteArray& bytes);
// Written atomically: a failed write leaves the old file whole.
bool writeLibraryFile(const QString& path, const LibraryDicPtr& root, QString* error);
// The alert of a file that is no library is "notLibraryFile".
LibraryReadResult readLibraryFile(const QString& path);
