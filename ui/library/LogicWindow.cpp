#include "ui/library/LogicWindow.h"

#include "library/SortboxMessages.h"
#include "ui/Alert.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

QPainterPath logicPicturePath(int operation, const QRectF& bounds) {
    const double r = bounds.height() * 0.4;
    const QPointF c = bounds.center();
    QPainterPath a, b;
    a.addEllipse(QPointF(c.x() - r * 0.5, c.y()), r, r);
    b.addEllipse(QPointF(c.x() + r * 0.5, c.y()), r, r);
    switch (operation) {
    case Logic::AND:
        return a.intersected(b);
    case Logic::OR:
        return a.united(b);
    case Logic::NOT:
        return a.subtracted(b);
    case Logic::XOR:
        return a.united(b).subtracted(a.intersected(b));
    default:
        return QPainterPath();
    }
}

namespace {
// Both circles outlined, the kept part filled.
class LogicPicture : public QWidget {
public:
    explicit LogicPicture(QWidget* parent) : QWidget(parent) { setMinimumSize(160, 100); }
    int operation = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::white);
        const QPainterPath kept = logicPicturePath(operation, QRectF(rect()));
        if (kept.isEmpty()) return;
        p.fillPath(kept, QColor(70, 130, 200));
        p.setPen(QPen(Qt::black, 1.5));
        const double r = height() * 0.4;
        const QPointF c = QRectF(rect()).center();
        p.drawEllipse(QPointF(c.x() - r * 0.5, c.y()), r, r);
        p.drawEllipse(QPointF(c.x() + r * 0.5, c.y()), r, r);
    }
};
} // namespace

LogicWindow::LogicWindow(Logic& logic, QWidget* parent) : QDialog(parent), m_logic(logic) {
    setWindowTitle(tr("Group Logic"));
    setObjectName(QStringLiteral("LogicWindow"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_memo = new QLineEdit(this);
    m_group1 = new QComboBox(this);
    m_logicSelect = new QComboBox(this);
    for (const char* op : {"AND", "OR", "NOT", "XOR"})
        m_logicSelect->addItem(QString::fromLatin1(op));
    m_logicSelect->addItem(tr("none"));
    m_group2 = new QComboBox(this);
    form->addRow(tr("Name"), m_name);
    form->addRow(tr("Memo"), m_memo);
    form->addRow(tr("First group"), m_group1);
    form->addRow(tr("Operation"), m_logicSelect);
    form->addRow(tr("Second group"), m_group2);
    layout->addLayout(form);
    m_picture = new LogicPicture(this);
    layout->addWidget(m_picture);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &LogicWindow::closeWindow);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_logicSelect, qOverload<int>(&QComboBox::currentIndexChanged), this, &LogicWindow::logicSelected);
    m_logic.beep = [] { QApplication::beep(); };
    if (!m_logic.formShown()) {
        m_name->setVisible(false);
        m_memo->setVisible(false);
    }
}

void LogicWindow::setGroups(const LibraryDicArray& groups) {
    m_logic.setGroups(groups);
    for (QComboBox* menu : {m_group1, m_group2}) {
        menu->clear();
        for (const auto& g : groups)
            menu->addItem(g->Name);
        menu->setCurrentIndex(0);
    }
    m_logicSelect->setCurrentIndex(m_logic.iLogicSelect);
    logicSelected();
}

void LogicWindow::logicSelected() {
    const int op = m_logicSelect->currentIndex();
    m_group2->setEnabled(op != Logic::None);
    static_cast<LogicPicture*>(m_picture)->operation = op;
    m_picture->update();
}

void LogicWindow::closeWindow() {
    const QString key = m_logic.closeWindow(m_name->text(), m_memo->text(), m_group1->currentIndex(),
                                            m_logicSelect->currentIndex(), m_group2->currentIndex());
    if (!key.isEmpty()) {
        AlertRequest r;
        r.parent = this;
        r.title = sortboxText(QStringLiteral("Sortbox"));
        r.message = sortboxText(key);
        runAlert(r);
        return; // the window stays open
    }
    accept();
}
