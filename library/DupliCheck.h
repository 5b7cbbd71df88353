#pragma once

#include "library/Sortbox.h"

#include <QHash>
#include <QString>

#include <optional>
#include <queue>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The duplicate check of an item library: items with the same Name and Contents are merged, the
// groups of the one that goes taking the one that stays; the memos decide which goes, and where
// they differ the user is asked. A resumable loop: run() goes on until a question or the end.
// Groups are found and emptied by the items themselves, so equal twins are told apart.
class DupliCheck {
public:
    struct Question {
        LibraryDicPtr a, b;           // a: the later twin in All, b: the earlier one
        qsizetype giNum1, giNum2;     // their places in All
        QString groupsOfA, groupsOfB; // the groups that hold them, joined by ", "
    };
    enum Answer { RemoveA = 0, RemoveB = 1, Stop = 2 };

    explicit DupliCheck(Sortbox& box) : m_box(box) {}

    // checkDuplicate: with the user's command: one library snapshot for the whole check, the log
    // emptied; the items of plain groups that All lacks are added to All first.
    std::optional<Question> checkDuplicate();
    // endCheckDuplicate: the answer to the question; the check goes on (or stops).
    std::optional<Question> endCheckDuplicate(int tag);
    bool finished() const { return m_finished; }

    qint64 giDupliCount() const { return m_giDupliCount; }
    const QString& gMString() const { return m_gMString; }
    // The alert of the finish: "No item was removed.", "One item was removed." or "%1 items were removed.".
    QString finishText() const;

private:
    std::optional<Question> run_();
    void finish();
    // Removes the latest (or the earliest) twin of a run.
    void removeItem(size_t run, bool latest);
    void addToGroup(const LibraryDicPtr& item, size_t group, const QString& loggedName);
    // Takes the removed items out of All and the groups (at the end: a removal only marks them).
    void compact();
    QString groupNames(const LibraryDicPtr& item) const;
    void push(size_t run);
    qsizetype placeInAll(qint64 ordinal) const;

    Sortbox& m_box;
    LibraryDicPtr m_current;
    QString m_gMString;
    qint64 m_giDupliCount = 0;
    bool m_finished = true;
    std::optional<Question> m_pending;

    // Items by their order in All (ordinals keep the order while items go). The twins of each
    // (Name, Contents) are a run of ascending ordinals in m_members, from lo to hi; the check always
    // takes the latest and the earliest, so a removal shortens the run at one end.
    struct Twins {
        size_t lo, hi;
    };
    std::vector<LibraryDicPtr> m_byOrdinal;
    std::vector<qint64> m_members;
    std::vector<Twins> m_twins;
    std::priority_queue<std::pair<qint64, size_t>> m_heap;                 // (the latest ordinal of a run, run)
    std::vector<bool> m_gone;                                              // by ordinal
    bool m_groups = false;                                                 // plain groups besides All hold items
    std::unordered_map<const LibraryDic*, std::vector<size_t>> m_groupsOf; // plain groups 1.. holding an item
    std::vector<qint64> m_alive; // a Fenwick tree of the ordinals still in All, for their places
    size_t m_pendingRun = 0;
};

// Writes the log of a check: Shift JIS (code page 932) when every character has a code there,
// else UTF-8. Returns the alert to add, if any ("logInUtf8" or "logNotWritten", naming the path).
std::optional<SortboxAlert> writeDupliCheckLog(const QString& path, const QString& log);
// Desktop/dupliCheckLog: the user's desktop folder, else the home folder.
QString dupliCheckLogPath();
