/*
 * Builds the Layout dialog and keeps its widgets and m_layout.controls in step. Values go to the
 * widgets through loadControls, with signals blocked, and come back through controlChanged, which
 * each edit runs before it asks m_layout for a preview or an action. Two radio groups, the
 * identity rule and the fill, bypass controlChanged and hand their tag to m_layout directly. The
 * colour wells have no widget value to read back: controls.wells is their only store. OK commits
 * through m_layout, while reject cancels there first and then reloads the widgets.
 */
#include "ui/LayoutPanel.h"

#include "document/MyDocument.h"
#include "ui/CodonTableSheet.h"
#include "ui/ColorConversion.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// With keyboard tracking on, valueChanged comes with each typed digit, so the preview follows the
// typing instead of waiting for Enter or loss of focus.
QSpinBox* spin(QWidget* parent, Layout::Range r, const char* name) {
    auto* s = new QSpinBox(parent);
    s->setRange(int(r.lo), int(r.hi));
    s->setObjectName(QLatin1String(name));
    s->setKeyboardTracking(true);
    return s;
}

// A button's id is its place in titles, and that id is the number kept in the controls. Reordering
// the titles would therefore change what a stored value selects.
QButtonGroup* radios(QWidget* parent, QBoxLayout* into, const QStringList& titles) {
    auto* group = new QButtonGroup(parent);
    group->setExclusive(true);
    for (int tag = 0; tag < titles.size(); ++tag) {
        auto* b = new QRadioButton(titles[tag], parent);
        group->addButton(b, tag);
        into->addWidget(b);
    }
    return group;
}

// Entry i names controls.wells[i] and Layout::wellKeys()[i], so the three orders must agree. The
// macro only marks the strings for translation; tr() looks them up when the labels are made.
const char* const kWellTitles[] = {QT_TRANSLATE_NOOP("LayoutPanel", "Text"),
                                   QT_TRANSLATE_NOOP("LayoutPanel", "Selection"),
                                   QT_TRANSLATE_NOOP("LayoutPanel", "Background"),
                                   QT_TRANSLATE_NOOP("LayoutPanel", "Identity"),
                                   QT_TRANSLATE_NOOP("LayoutPanel", "Box"),
                                   QT_TRANSLATE_NOOP("LayoutPanel", "Found"),
                                   QT_TRANSLATE_NOOP("LayoutPanel", "Found (complement)")};
} // namespace

// The whole widget tree is built here, but no values are loaded: setFactorDic does that before the
// panel is shown. The button groups, check list and spin boxes must exist before the connections
// at the end.
LayoutPanel::LayoutPanel(MyDocumentWindow* window)
    : QDialog(window, Qt::Window), m_window(window), m_layout(*window->document(), window->document()->defaults()) {
    setObjectName(QStringLiteral("layoutPanel"));
    setWindowTitle(tr("Layout"));
    setModal(false);
    // Closing only hides the panel, so the widgets and m_layout live on for the next showWindow.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_layout.reDrawView = [window] { window->myView()->refresh(); };
    // Returns false when the dialog is cancelled, which Qt reports as an invalid colour, and then
    // leaves *chosen untouched.
    m_chooseColor = [this](const QColor& current, QColor* chosen) {
        const QColor c = QColorDialog::getColor(current, this, tr("Colour"), QColorDialog::ShowAlphaChannel);
        if (!c.isValid()) return false;
        *chosen = c;
        return true;
    };

    auto* top = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    top->addLayout(columns);

    // Identity rule and fill.
    auto* left = new QVBoxLayout;
    columns->addLayout(left);
    auto* identity = new QGroupBox(tr("Identical residues"), this);
    auto* idLayout = new QGridLayout(identity);
    m_buttonMatrix = new QButtonGroup(this);
    const QStringList rules{tr("Same as the first row"), tr("In at least this many rows:"),
                            tr("In at least this percentage of rows:")};
    // The tag doubles as the grid row, which puts rule 1 beside m_seqNum and rule 2 beside
    // m_seqPercent in the second column.
    for (int tag = 0; tag < 3; ++tag) {
        auto* b = new QRadioButton(rules[tag], identity);
        m_buttonMatrix->addButton(b, tag);
        idLayout->addWidget(b, tag, 0);
    }
    m_seqNum = spin(identity, Layout::kSeqNum, "seqNum");
    m_seqPercent = spin(identity, Layout::kSeqPercent, "seqPercent");
    m_seqPercent->setSuffix(QStringLiteral(" %"));
    idLayout->addWidget(m_seqNum, 1, 1);
    idLayout->addWidget(m_seqPercent, 2, 1);
    left->addWidget(identity);

    auto* fill = new QGroupBox(tr("Identity colour"), this);
    auto* fillLayout = new QVBoxLayout(fill);
    m_useColorMatrix =
        radios(fill, fillLayout, {tr("No fill"), tr("Fill identical residues"), tr("Fill differing residues")});
    left->addWidget(fill);

    auto* residues = new QGroupBox(tr("Residues"), this);
    auto* resLayout = new QVBoxLayout(residues);
    // addCheck gives its box this parent, so it has to be set before the first addCheck of each
    // group.
    m_checkParent = residues;
    resLayout->addWidget(addCheck(tr("Identical residues as dots"), &Layout::Controls::radioDot));
    resLayout->addWidget(addCheck(tr("Upper and lower case are equal"), &Layout::Controls::upperLower));
    // Kept in a member as well as in m_checks, because loadControls also shows or hides this box.
    m_complexCode = addCheck(tr("Ambiguity codes match their bases"), &Layout::Controls::complexCode);
    m_complexCode->setObjectName(QStringLiteral("complexCode"));
    resLayout->addWidget(m_complexCode);
    resLayout->addWidget(addCheck(tr("Colour residues by type"), &Layout::Controls::radioCharColor));
    left->addWidget(residues);
    left->addStretch(1);

    // Geometry, numbering and boxes.
    auto* right = new QVBoxLayout;
    columns->addLayout(right);
    auto* form = new QGroupBox(tr("Layout"), this);
    auto* formLayout = new QFormLayout(form);
    const char* names[] = {"gCharPerLine", "gCharSpace", "gLineHeight", "gBoxMargin", "gNameMargin"};
    const QStringList titles{tr("Residues per line:"), tr("Column width (points):"), tr("Row height (points):"),
                             tr("Empty rows between blocks:"), tr("Space after names (points):")};
    // One index ties together the object name, the title, the allowed range, the spin box and,
    // later, controls.layoutForm[i]. A new row has to go to the same place in all of them.
    for (int i = 0; i < 5; ++i) {
        m_layoutForm[size_t(i)] = spin(form, Layout::kLayoutForm[size_t(i)], names[i]);
        formLayout->addRow(titles[i], m_layoutForm[size_t(i)]);
    }
    auto* locate = new QHBoxLayout;
    m_nameLocateMatrix = radios(form, locate, {tr("Left"), tr("Centre"), tr("Right")});
    formLayout->addRow(tr("Names:"), locate);
    right->addWidget(form);

    auto* numbers = new QGroupBox(tr("Numbers and boxes"), this);
    auto* numLayout = new QVBoxLayout(numbers);
    m_checkParent = numbers;
    numLayout->addWidget(addCheck(tr("Numbers at the right"), &Layout::Controls::radioRight));
    numLayout->addWidget(addCheck(tr("Numbers at the left"), &Layout::Controls::radioLeft));
    numLayout->addWidget(addCheck(tr("No residue numbered 0"), &Layout::Controls::radio0UnCount));
    numLayout->addWidget(addCheck(tr("Hide boxes in text mode"), &Layout::Controls::radioBoxUnView));
    numLayout->addWidget(addCheck(tr("Hide box comments"), &Layout::Controls::radioBoxCommentUnView));
    numLayout->addWidget(addCheck(tr("Stack overlapping arrows"), &Layout::Controls::stackArrow));
    numLayout->addWidget(addCheck(tr("Hide box end marks"), &Layout::Controls::hideBoxLock));
    right->addWidget(numbers);

    auto* colours = new QGroupBox(tr("Colours"), this);
    auto* colourLayout = new QGridLayout(colours);
    // Two wells share a grid row, each taking a label column and a button column: i = 5 gives row
    // 2, label in column 2, button in column 3.
    for (int i = 0; i < 7; ++i) {
        auto* w = new QPushButton(colours);
        w->setObjectName(QLatin1String(Layout::wellKeys()[size_t(i)]));
        w->setFixedSize(44, 22);
        connect(w, &QPushButton::clicked, this, [this, i] { chooseWell(i); });
        m_wells[size_t(i)] = w;
        colourLayout->addWidget(new QLabel(tr(kWellTitles[i]), colours), i / 2, (i % 2) * 2);
        colourLayout->addWidget(w, i / 2, (i % 2) * 2 + 1);
    }
    top->addWidget(colours);

    auto* bar = new QHBoxLayout;
    m_radioPreView = new QCheckBox(tr("Preview"), this);
    m_radioPreView->setObjectName(QStringLiteral("radioPreView"));
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_okButton = new QPushButton(tr("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    bar->addWidget(m_radioPreView);
    bar->addStretch(1);
    bar->addWidget(m_cancelButton);
    bar->addWidget(m_okButton);
    top->addLayout(bar);

    // idClicked comes from the user's click and not from setChecked, so loading the controls does
    // not run the action. controlChanged goes first so that the action works with the current
    // values of the other widgets; the rule itself travels only as tag.
    connect(m_buttonMatrix, &QButtonGroup::idClicked, this, [this](int tag) {
        setIdentityEditing(tag, true);
        controlChanged();
        m_layout.buttonMatrixAction(tag);
    });
    connect(m_useColorMatrix, &QButtonGroup::idClicked, this, [this](int tag) {
        controlChanged();
        m_layout.useColorMatrixAction(tag);
    });
    connect(m_nameLocateMatrix, &QButtonGroup::idClicked, this, [this] {
        controlChanged();
        m_layout.preView();
    });
    // qOverload picks the int signal where QSpinBox has more than one valueChanged.
    for (QSpinBox* s :
         {m_seqNum, m_seqPercent, m_layoutForm[0], m_layoutForm[1], m_layoutForm[2], m_layoutForm[3], m_layoutForm[4]})
        connect(s, qOverload<int>(&QSpinBox::valueChanged), this, [this] {
            controlChanged();
            m_layout.preView();
        });
    connect(m_radioPreView, &QCheckBox::toggled, this, [this] {
        controlChanged();
        m_layout.preView();
    });
    // The widgets are read once more before committing, so okButton sees what the panel shows.
    connect(m_okButton, &QPushButton::clicked, this, [this] {
        controlChanged();
        m_layout.okButton();
        hide();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, &LayoutPanel::reject);
}

// Hiding here is needed for the close button too: QDialog's close event calls reject and ignores
// the close if the dialog is still visible afterwards.
void LayoutPanel::reject() {
    // Cancel, Escape and the window's close button: the settings from when the panel opened.
    if (m_layout.hasTempDic()) m_layout.cancelButton();
    // Runs after the cancel so that the widgets show the controls as they then stand, not the
    // abandoned edits.
    loadControls();
    hide();
}

// Pairs the box with a pointer to its bool in Controls. loadControls and controlChanged walk these
// pairs, so a new option needs only one addCheck call to be both loaded and stored.
QCheckBox* LayoutPanel::addCheck(const QString& title, bool Layout::Controls::*field) {
    auto* c = new QCheckBox(title, m_checkParent);
    m_checks.emplace_back(c, field);
    connect(c, &QCheckBox::toggled, this, [this] {
        controlChanged();
        m_layout.preView();
    });
    return c;
}

void LayoutPanel::setFactorDic() {
    m_layout.setFactorDic();
    loadControls();
}

// The order matters: the controls are loaded before the window appears, and the last call comes
// after show() because setIdentityEditing moves the focus only while the panel is visible.
void LayoutPanel::showWindow() {
    // Open already: it comes to the front and keeps the settings Cancel returns to.
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    setFactorDic();
    show();
    raise();
    activateWindow();
    m_layout.showWindow();
    setIdentityEditing(m_layout.controls.buttonMatrix, true);
}

// The sheet is made on first use and then reused. It works on this panel's m_layout, so the
// controls are read from the document again before each showing.
void LayoutPanel::editCodonTable() {
    if (!m_codonSheet) m_codonSheet = new CodonTableSheet(m_layout, m_window);
    setFactorDic();
    m_codonSheet->showSheet();
}

// Each blocker lives until the function returns. Without them the first setChecked or setValue
// that changes something would run controlChanged, which copies all widgets back and would
// overwrite controls not loaded yet: setting m_seqNum would store the old m_seqPercent value over
// the new one.
void LayoutPanel::loadControls() {
    const Layout::Controls& c = m_layout.controls;
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    for (QObject* o : std::initializer_list<QObject*>{m_buttonMatrix, m_useColorMatrix, m_nameLocateMatrix, m_seqNum,
                                                      m_seqPercent, m_radioPreView})
        quiet.push_back(std::make_unique<QSignalBlocker>(o));
    for (QSpinBox* s : m_layoutForm)
        quiet.push_back(std::make_unique<QSignalBlocker>(s));
    for (auto& [box, field] : m_checks) {
        quiet.push_back(std::make_unique<QSignalBlocker>(box));
        box->setChecked(c.*field);
    }
    m_buttonMatrix->button(int(c.buttonMatrix))->setChecked(true);
    m_useColorMatrix->button(int(c.useColorMatrix))->setChecked(true);
    m_nameLocateMatrix->button(int(c.nameLocateMatrix))->setChecked(true);
    // A spin box clamps to its range, so a value outside it is shown as the nearest limit, while
    // the control keeps its own number until the next controlChanged.
    m_seqNum->setValue(int(c.seqNum));
    m_seqPercent->setValue(int(c.seqPercent));
    for (size_t i = 0; i < m_layoutForm.size(); ++i)
        m_layoutForm[i]->setValue(int(c.layoutForm[i]));
    m_radioPreView->setChecked(c.radioPreView);
    m_complexCode->setVisible(c.complexCodeVisible);
    for (int i = 0; i < 7; ++i)
        updateWell(i);
    // Passing false sets which box is enabled without taking the focus or the selection.
    setIdentityEditing(c.buttonMatrix, false);
}

// Reads the widgets together, whichever one changed. buttonMatrix, useColorMatrix and wells are
// left alone, since their own handlers deal with them.
void LayoutPanel::controlChanged() {
    Layout::Controls& c = m_layout.controls;
    c.seqNum = m_seqNum->value();
    c.seqPercent = m_seqPercent->value();
    for (size_t i = 0; i < m_layoutForm.size(); ++i)
        c.layoutForm[i] = m_layoutForm[i]->value();
    // checkedId() is -1 while no button is checked; max turns that into 0, the first position.
    c.nameLocateMatrix = std::max(0, m_nameLocateMatrix->checkedId());
    for (auto& [box, field] : m_checks)
        c.*field = box->isChecked();
    c.radioPreView = m_radioPreView->isChecked();
}

// The box is enabled before it is focused, as a disabled widget cannot take the focus. Rule 0
// leaves editing null, so both boxes end up disabled.
void LayoutPanel::setIdentityEditing(qint64 rule, bool select) {
    m_seqNum->setEnabled(rule == 1);
    m_seqPercent->setEnabled(rule == 2);
    QSpinBox* editing = rule == 1 ? m_seqNum : rule == 2 ? m_seqPercent : nullptr;
    if (editing && select && isVisible()) {
        editing->setFocus();
        editing->selectAll();
    }
}

// A cancelled choice returns before anything is written. Otherwise the widgets are stored first,
// then the new colour, and the preview comes last so that it draws with both.
void LayoutPanel::chooseWell(int i) {
    QColor chosen;
    if (!m_chooseColor || !m_chooseColor(qColorFromColor(m_layout.controls.wells[size_t(i)]), &chosen)) return;
    controlChanged();
    m_layout.controls.wells[size_t(i)] = colorFromQColor(chosen);
    updateWell(i);
    m_layout.preView();
}

// name() gives the #rrggbb form, so the button shows the colour without its alpha.
void LayoutPanel::updateWell(int i) {
    const QColor c = qColorFromColor(m_layout.controls.wells[size_t(i)]);
    m_wells[size_t(i)]->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 1px solid #808080; }").arg(c.name()));
}
