#pragma once

#include "document/Preferences.h"

#include <QDialog>

class MyDocumentWindow;
class QCheckBox;

// The Preferences sheet on the document window.
class PreferencesSheet : public QDialog {
    Q_OBJECT
public:
    explicit PreferencesSheet(MyDocumentWindow* window);

    // preferences: the checkboxes from the dictionary, then the sheet.
    void preferences();
    // preferenceOkButton: applies and closes.
    void preferenceOkButton();

    QCheckBox* useCapsLockButton() const { return m_useCapsLockButton; }
    QCheckBox* useHiFnInConsensusButton() const { return m_useHiFnInConsensusButton; }

private:
    MyDocumentWindow* m_window;
    Preferences m_preferences;
    QCheckBox* m_useCapsLockButton = nullptr;
    QCheckBox* m_useHiFnInConsensusButton = nullptr;
};
