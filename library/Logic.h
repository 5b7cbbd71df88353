#pragma once

#include "model/LibraryDic.h"

#include <QString>

#include <functional>

// Group logic: evaluates logic groups (AND, OR, NOT, XOR of two groups) and makes new groups from
// the choices of its window (ui/library/LogicWindow). "Equal" is the equality of whole item records.
class Logic {
public:
    enum Operation { AND = 0, OR = 1, NOT = 2, XOR = 3, None = 4 };

    // itemArrayOf: a plain group's own Array; a logic group's evaluation, kept in its RealArray (an
    // operand that is a logic group is evaluated first). A code above 4 returns the cache unchanged.
    static const LibraryDicArray& itemArrayOf(const LibraryDicPtr& group);
    // The records of a that b also holds, in the reverse of a's order.
    static LibraryDicArray _AND(const LibraryDicArray& a, const LibraryDicArray& b);
    // a, then the records of b that a lacks.
    static LibraryDicArray _OR(const LibraryDicArray& a, const LibraryDicArray& b);
    static LibraryDicArray _NOT(const LibraryDicArray& a, const LibraryDicArray& b);
    // Contents "first OP second" ("temp string" for code 4, "?" for unknown codes).
    static void setContentsOfLogicDic(LibraryDic& group);
    static QString operationWord(qint64 code);
    // How many logic groups stand on each other below this one (0 for a plain group).
    static int depthOf(const LibraryDicPtr& group);
    static constexpr int kMaxDepth = 1000; // what a library file may hold

    // setGroups: the list to choose from; the selections go back to 0.
    void setGroups(LibraryDicArray groups);
    const LibraryDicArray& gGroupDicArray() const { return m_gGroupDicArray; }
    // setMode: 1 is the choose-a-group use (no name, no check).
    void setMode(int mode) { m_formShown = mode != 1; }
    bool formShown() const { return m_formShown; }
    void setMyLogicSelect(int code) { iLogicSelect = code; }

    // Whether a group of the list has this name; each one found beeps. An empty name gives false.
    bool checkDuplicationName(const QString& name) const;
    // OK (closeWindow:): makes gGroupDic from the choices and announces it. Returns the alert key
    // ("Duplicate2") when the name is empty or taken while the form is shown, "logicTooDeep" for a
    // group on more than kMaxDepth others; nothing is made then.
    QString closeWindow(const QString& name, const QString& memo, int group1, int operation, int group2);
    const LibraryDicPtr& gGroupDic() const { return m_gGroupDic; }

    int iGroup1 = 0, iLogicSelect = 0, iGroup2 = 0;
    std::function<void()> beep;
    // QDLogicDicWasCreatedNotification: a group was made by OK.
    std::function<void()> logicDicWasCreated;

private:
    LibraryDicArray m_gGroupDicArray;
    LibraryDicPtr m_gGroupDic;
    bool m_formShown = true;
};
