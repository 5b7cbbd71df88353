#include "ui/library/LogicWindow.h"

#include "library/SortboxMessages.h"
#include "ui/Alert.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

QByteArray logicPicture(int operation) {
    // Circles of radius 40 around (80, 50) and (120, 50); they cross at (100, 15.359) and (100, 84.641).
    static const char* const kept[] = {
        "M100,15.359 A40,40 0 0 1 100,84.641 A40,40 0 0 1 100,15.359 Z", // AND: the lens
        "M100,15.359 A40,40 0 1 0 100,84.641 A40,40 0 1 0 100,15.359 Z", // OR: the outline
        "M100,15.359 A40,40 0 1 0 100,84.641 A40,40 0 0 1 100,15.359 Z", // NOT: the first's crescent
        "M40,50 A40,40 0 1 0 120,50 A40,40 0 1 0 40,50 Z M80,50 A40,40 0 1 0 160,50 A40,40 0 1 0 80,50 Z", // XOR
    };
    if (operation < 0 || operation > 3) return QByteArray();
    return QByteArray(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\" viewBox=\"0 0 200 100\">"
               "<rect width=\"200\" height=\"100\" fill=\"white\"/><path fill=\"#4682c8\" fill-rule=\"evenodd\" d=\"") +
           kept[operation] +
           "\"/><g fill=\"none\" stroke=\"black\" stroke-width=\"1.5\"><circle cx=\"80\" cy=\"50\" r=\"40\"/>"
           "<circle cx=\"120\" cy=\"50\" r=\"40\"/></g></svg>";
}

namespace {
// The operation's picture, or nothing for none.
class LogicPicture : public QWidget {
public:
    explicit LogicPicture(QWidget* parent) : QWidget(parent) { setMinimumSize(200, 100); }
    void setOperation(int operation) {
        m_renderer.load(logicPicture(operation));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        if (!m_renderer.isValid()) return;
        QSizeF size = m_renderer.defaultSize();
        size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
        m_renderer.render(&p, QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }

private:
    QSvgRenderer m_renderer;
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
    static_cast<LogicPicture*>(m_picture)->setOperation(op);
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
