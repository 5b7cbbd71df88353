/*
 * Puts a text and its box data on the system clipboard in one step, and reads either back, giving
 * nullopt when the clipboard holds no such format.
 */
#include "ui/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void QtPasteboard::setContents(const QString& text, const QByteArray& boxData) {
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QString::fromLatin1(BOXPasteType), boxData);
    // The clipboard takes ownership of data, and both formats replace its old content together.
    QGuiApplication::clipboard()->setMimeData(data);
}

std::optional<QString> QtPasteboard::string() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return std::nullopt;
    return data->text();
}

std::optional<QByteArray> QtPasteboard::boxData() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString type = QString::fromLatin1(BOXPasteType);
    if (!data || !data->hasFormat(type)) return std::nullopt;
    return data->data(type);
}
