/*
 * Shows a translation of the document in one of three reading frames and can store it as a
 * document of its own. A refresh hands the chosen frame and the document's dictionary to
 * m_aminoView2, which works over the embedded widget's view, and then refreshes that widget. It
 * runs at once through setFactorDic or is merged with others by scheduleRefresh. A mouse-up goes
 * the other way: it is turned into a row and column and passed to the callback given to
 * setAfterMouseUp. Both ways of saving archive the translation and end in writeBytes.
 */
#include "ui/AminoViewWindow.h"

#include "analysis/BioFunctions.h"
#include "document/MyDocument.h"
#include "formats/DocumentArchive.h"
#include "ui/MyViewWidget.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

namespace {
#if defined(ALIGNARIX32)
// The 32-bit build saves every native document as "alrx"; the custom icon shows the amino-acid type.
const QString kAminoExtension = QStringLiteral("alrx");
#else
const QString kAminoExtension = QStringLiteral("alra");
#endif

// The comparison ignores case and a foreign extension is kept: with "alra", "x.ALRA" stays as it
// is and "x.txt" becomes "x.txt.alra".
QString withExtension(QString path) {
    if (!path.endsWith(QLatin1Char('.') + kAminoExtension, Qt::CaseInsensitive))
        path += QLatin1Char('.') + kAminoExtension;
    return path;
}

// Succeeds only when open, a full-length write and commit all do, in that order, since commit is
// what puts the file at its path. error may be null and is set only on failure.
bool writeBytes(const QString& path, const QByteArray& bytes, qint64 bioProperty, QString* error) {
    QSaveFile file(withExtension(path));
    // Atomic: a failed write leaves no file and the old one whole.
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!ok && error) *error = file.errorString();
#if defined(ALIGNARIX32)
    // The file went to the completed path, so the icon needs the same completion.
    if (ok) MyDocument::saveIconImage(withExtension(path), bioProperty);
#else
    Q_UNUSED(bioProperty)
#endif
    return ok;
}
} // namespace

AminoViewWindow::AminoViewWindow(MyDocument* document, const BioFunctions* bio, MyViewWidget* myView, QWidget* parent)
    : QWidget(parent, Qt::Window), m_document(document), m_bio(bio), m_myView(myView) {
    setObjectName(QStringLiteral("aminoWindow"));
    setWindowTitle(tr("Translation"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    auto* bar = new QHBoxLayout;
    m_frameSelector = new QComboBox(this);
    m_frameSelector->setObjectName(QStringLiteral("gFrameSelector"));
    for (int tag = 1; tag <= 3; ++tag)
        m_frameSelector->addItem(tr("Frame %1").arg(tag), tag);
    // Connected after the items are in: the first addItem moves the index from -1 to 0, and the
    // handler would then reach m_aminoView2 before it exists.
    connect(m_frameSelector, qOverload<int>(&QComboBox::currentIndexChanged), this, &AminoViewWindow::frameChanged);
    m_saveButton = new QPushButton(tr("Save as Amino Acids..."), this);
    connect(m_saveButton, &QPushButton::clicked, this, &AminoViewWindow::makeAminoFile);
    bar->addWidget(m_frameSelector);
    bar->addWidget(m_saveButton);
    bar->addStretch(1);
    layout->addLayout(bar);

    m_view = new MyViewWidget(this);
    m_view->setObjectName(QStringLiteral("aminoView2"));
    m_view->view().bReadOnly = true;
    // Needs m_view first. On destruction the order is reversed: members go before QWidget deletes
    // its children, so m_aminoView2 goes before the widget whose view it was given.
    m_aminoView2 = std::make_unique<AminoView2>(m_view->view());
    m_view->view().setMyBioFunctions(bio);
    m_seqTextAminoView = new QLabel(this);
    m_seqTextAminoView->setObjectName(QStringLiteral("seqTextAminoView"));
    m_view->setMouseUpHandler([this](QPointF p) { mouseUp(p); });
    layout->addWidget(m_view, 1);
    layout->addWidget(m_seqTextAminoView);
    resize(900, 300);
}

AminoViewWindow::~AminoViewWindow() = default;

void AminoViewWindow::setFactorDic() {
    // Cleared here too, so that a direct refresh also settles a scheduled one and the timer then
    // finds nothing to do.
    m_refreshPending = false;
    m_aminoView2->setFrame(m_frameSelector->currentData().toLongLong());
    m_aminoView2->setFactorDic(m_document->factorDic(), m_bio->translator());
    m_view->refresh();
}

void AminoViewWindow::scheduleRefresh() {
    // Only the first request starts a timer: five calls in one turn give one refresh.
    if (m_refreshPending) return;
    m_refreshPending = true;
    // With this as its context, the timer call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (m_refreshPending) setFactorDic();
    });
}

void AminoViewWindow::frameChanged() {
    setFactorDic();
}

void AminoViewWindow::mouseUp(QPointF point) {
    qint64 clicked = 0;
    const SequencePtr row = m_view->view().getSeqAndNumber(point, &clicked);
    SequencePtr cursorRow;
    qint64 column = 0;
    // Takes the clicked row and position of this view and fills in the row and column for the
    // callback; the result becomes its showCursor argument.
    const bool show = m_aminoView2->mouseUp(m_document->factorDic(), row, clicked, &cursorRow, &column);
    // The translation view's own cursor goes; the nucleotide view shows the selection.
    m_view->view().bCursor = false;
    m_view->viewport()->update();
    if (m_afterMouseUp) m_afterMouseUp(show, cursorRow, column);
    Q_EMIT m_document->waveDataWasEdited();
}

QString AminoViewWindow::proposedName() const {
    return m_document->displayName() + QStringLiteral("-AA");
}

// Writes without a panel. A refresh still pending is not run first.
bool AminoViewWindow::writeAminoFile(const QString& path, QString* error) const {
    const FactorDic dic = m_aminoView2->aminoFileDic();
    return writeBytes(path, archiveFactorDic(dic), dic.gBioProperty, error);
}

void AminoViewWindow::makeAminoFile() {
    // The translation as it is when the panel opens.
    const FactorDic dic = m_aminoView2->aminoFileDic();
    // Archived now and captured by value below, because open() returns at once and this function's
    // locals are gone when the user chooses a path.
    const QByteArray bytes = archiveFactorDic(dic);
    const qint64 bioProperty = dic.gBioProperty;
    auto* panel = new QFileDialog(this, tr("Save Translation"));
    panel->setObjectName(QStringLiteral("makeAminoFilePanel"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setWindowModality(Qt::WindowModal);
    panel->setNameFilter(tr("Amino-acid documents (*.%1)").arg(kAminoExtension));
    panel->setDefaultSuffix(kAminoExtension);
    // A document without a file name leaves the panel in its default folder.
    const QString folder = m_document->fileName().isEmpty() ? QString() : QFileInfo(m_document->fileName()).path();
    if (!folder.isEmpty()) panel->setDirectory(folder);
    panel->selectFile(proposedName() + QLatin1Char('.') + kAminoExtension);
    connect(panel, &QFileDialog::fileSelected, this,
            [bytes, bioProperty](const QString& path) { writeBytes(path, bytes, bioProperty, nullptr); });
    panel->open();
}
