/*
 * Carries two settings between the document and a pair of checkboxes: they are loaded at each
 * opening, OK copies them back and applies them to the document, and Cancel leaves it as it was.
 */
#include "ui/PreferencesSheet.h"

#include "document/MyDocument.h"
#include "ui/MyDocumentWindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

PreferencesSheet::PreferencesSheet(MyDocumentWindow* window) : QDialog(window), m_window(window) {
    setObjectName(QStringLiteral("preferenceWindow"));
    setWindowTitle(tr("Preferences"));
    setWindowModality(Qt::WindowModal);
    auto* top = new QVBoxLayout(this);
    m_useCapsLockButton =
        new QCheckBox(tr("Caps lock keeps the right side in place while typing (right-locked edit)"), this);
    m_useCapsLockButton->setObjectName(QStringLiteral("useCapsLockButton"));
    m_useHiFnInConsensusButton = new QCheckBox(tr("Gaps vote in the consensus"), this);
    m_useHiFnInConsensusButton->setObjectName(QStringLiteral("useHiFnInConsensusButton"));
    top->addWidget(m_useCapsLockButton);
    top->addWidget(m_useHiFnInConsensusButton);
    auto* bar = new QHBoxLayout;
    auto* cancel = new QPushButton(tr("Cancel"), this);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("preferenceOkButton"));
    ok->setDefault(true);
    bar->addStretch(1);
    bar->addWidget(cancel);
    bar->addWidget(ok);
    top->addLayout(bar);
    // Connected to clicked and not to toggled, so that setChecked in preferences() does not run
    // the action; it answers the user alone.
    connect(m_useCapsLockButton, &QCheckBox::clicked, this, [this] { m_preferences.useCapsLockButtonAction(); });
    connect(ok, &QPushButton::clicked, this, &PreferencesSheet::preferenceOkButton);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void PreferencesSheet::preferences() {
    // Read again at each opening, so ticks left behind by a cancelled sheet do not come back.
    m_preferences.setFactorDic(m_window->document()->factorDic());
    m_useCapsLockButton->setChecked(m_preferences.useCapsLockButton);
    m_useHiFnInConsensusButton->setChecked(m_preferences.useHiFnInConsensusButton);
    open();
}

void PreferencesSheet::preferenceOkButton() {
    m_preferences.useCapsLockButton = m_useCapsLockButton->isChecked();
    m_preferences.useHiFnInConsensusButton = m_useHiFnInConsensusButton->isChecked();
    // The sheet is closed before the settings are applied, and the model already has both values
    // by then. The callback handed over below makes the window take up the dictionary again.
    hide();
    setResult(0);
    m_preferences.preferenceOkButton(*m_window->document(), [this] { m_window->setFactorDicToClasses(); });
}
