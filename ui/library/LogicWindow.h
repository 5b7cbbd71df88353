#pragma once

#include "library/Logic.h"

#include <QByteArray>
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

// The picture of an operation ("AND.svg", ...): two overlapping circles, what it keeps filled.
// Empty for operation 4 (none).
QByteArray logicPicture(int operation);

// The group logic window: a name and memo, two groups and the operation between them, with its
// picture. OK hands the choices to Logic, which makes the group and announces it.
class LogicWindow : public QDialog {
    Q_OBJECT
public:
    LogicWindow(Logic& logic, QWidget* parent = nullptr);
    // setGroups: the menus list the groups; every selection back to the first.
    void setGroups(const LibraryDicArray& groups);
    QComboBox* group1() const { return m_group1; }
    QComboBox* logicSelect() const { return m_logicSelect; }
    QComboBox* group2() const { return m_group2; }
    QLineEdit* nameField() const { return m_name; }
    QWidget* picture() const { return m_picture; }
    // closeWindow: OK.
    void closeWindow();

private:
    void logicSelected();

    Logic& m_logic;
    QLineEdit* m_name;
    QLineEdit* m_memo;
    QComboBox* m_group1;
    QComboBox* m_logicSelect;
    QComboBox* m_group2;
    QWidget* m_picture;
};
